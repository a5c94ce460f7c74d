# Installation: the library with its headers, the kalven command, a CMake
# package (find_package(kalven CONFIG) -> kalven::kalven) and kalven.pc.
include(CMakePackageConfigHelpers)

install(TARGETS kalven EXPORT kalvenTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/kalven/kalven.h include/kalven/kalven.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kalven)
install(TARGETS kalven_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(kalven_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kalven)
install(EXPORT kalvenTargets NAMESPACE kalven:: DESTINATION ${kalven_cmake_dir})
configure_package_config_file(cmake/kalvenConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kalvenConfig.cmake INSTALL_DESTINATION ${kalven_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kalvenConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kalvenConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kalvenConfigVersion.cmake
  DESTINATION ${kalven_cmake_dir})

# The .pc file finds the prefix from its own place, so an installed tree can move.
file(RELATIVE_PATH KALVEN_PC_TO_PREFIX "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
configure_file(cmake/kalven.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kalven.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kalven.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
