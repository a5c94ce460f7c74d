# Installation: the library with its headers, a CMake package
# (find_package(kalven CONFIG) -> kalven::kalven) and kalven.pc (the kalven
# command and the Python package install from their own folders).
include(CMakePackageConfigHelpers)

# The include directory comes with the target's own INSTALL_INTERFACE.
install(TARGETS kalven EXPORT kalvenTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
install(FILES include/kalven/kalven.h include/kalven/kalven.hpp ${PROJECT_BINARY_DIR}/include/kalven/kalven_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kalven)

# The manual page of the C interface, with the project's version.
configure_file(docs/man/kalven.3.in ${PROJECT_BINARY_DIR}/man/kalven.3 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/man/kalven.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

set(kalven_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kalven)
install(EXPORT kalvenTargets NAMESPACE kalven:: DESTINATION ${kalven_cmake_dir})
configure_package_config_file(cmake/kalvenConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kalvenConfig.cmake INSTALL_DESTINATION ${kalven_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kalvenConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kalvenConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kalvenConfigVersion.cmake
  DESTINATION ${kalven_cmake_dir})

# The .pc file names the prefix installed to (cmake --install --prefix
# included), so pkg-config gives plain paths; it is written at install time.
install(CODE "
  set(KALVEN_PC_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/kalven.pc.in\")
  set(KALVEN_PC_OUTPUT \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/kalven.pc\")
  set(KALVEN_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(KALVEN_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(KALVEN_PC_VERSION \"${PROJECT_VERSION}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/KalvenPkgConfig.cmake\")")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/kalven.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The licence, the changes and the README, under share/doc/kalven.
install(FILES LICENSE CHANGELOG.md README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
