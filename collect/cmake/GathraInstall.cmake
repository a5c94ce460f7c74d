# Installation of GATHRA: the library with its header, a CMake package
# (find_package(gathra CONFIG) -> gathra::gathra), gathra.pc and gathra(3).
# Included from collect/CMakeLists.txt; the tools' rules are in
# collect/tools/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS gathra EXPORT gathraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/gathra/gathra.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gathra)

set(gathra_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/gathra)
install(EXPORT gathraTargets NAMESPACE gathra:: DESTINATION ${gathra_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/gathraConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/gathraConfig.cmake INSTALL_DESTINATION ${gathra_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/gathraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gathraConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/gathraConfigVersion.cmake
  DESTINATION ${gathra_cmake_dir})

# The .pc file names the prefix the tree is installed under (cmake --install
# --prefix included), so pkg-config gives plain paths: its prefix is filled
# in when installing.
set(GATHRA_PREFIX "@GATHRA_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/gathra.pc.in ${CMAKE_CURRENT_BINARY_DIR}/gathra.pc.in @ONLY)
install(CODE "set(GATHRA_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/gathra.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/gathra.pc\" @ONLY)")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gathra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The man pages carry the version; gathra(3) goes with the library, the
# tools' pages and the scenarios with the tools (collect/tools/).
set(gathra_man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set(GATHRA_MAN_PAGES "")
foreach(page gathra-show.1 gathra-sim.1 gathra.3)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.in ${gathra_man_dir}/${page} @ONLY)
  list(APPEND GATHRA_MAN_PAGES ${gathra_man_dir}/${page})
endforeach()
install(FILES ${gathra_man_dir}/gathra.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
