# Installation of GATHRA: the library with its header, a CMake package
# (find_package(gathra CONFIG) -> gathra::gathra), gathra.pc, the tools, the
# man pages and the example scenarios. Included from collect/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Nothing of GATHRA is installed when its library was not built.
kalven_install_if_built(gathra)
install(TARGETS gathra EXPORT gathraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/include/gathra/gathra.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gathra)

set(gathra_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/gathra)
install(EXPORT gathraTargets NAMESPACE gathra:: DESTINATION ${gathra_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/gathraConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/gathraConfig.cmake INSTALL_DESTINATION ${gathra_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/gathraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gathraConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/gathraConfigVersion.cmake
  DESTINATION ${gathra_cmake_dir})

# The .pc file names the prefix the tree is installed under (cmake --install
# --prefix included), so pkg-config gives plain paths: its prefix is filled
# in when installing.
set(GATHRA_PREFIX "@GATHRA_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/gathra.pc.in ${CMAKE_CURRENT_BINARY_DIR}/gathra.pc.in @ONLY)
install(CODE "set(GATHRA_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/gathra.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/gathra.pc\" @ONLY)")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gathra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The man pages carry the version.
set(gathra_man_pages gathra-show.1 gathra-sim.1 gathra.3)
set(GATHRA_MAN_PAGES "")
foreach(page IN LISTS gathra_man_pages)
  configure_file(${PROJECT_SOURCE_DIR}/collect/man/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND GATHRA_MAN_PAGES ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
endforeach()
set(GATHRA_MAN_PAGES ${GATHRA_MAN_PAGES} PARENT_SCOPE)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/tests/collect/scenarios/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gathra/scenarios
  FILES_MATCHING PATTERN "*.scn")

# The tools are defined in tools/, after collect/: their rules come at the
# end of the top directory (each installed when it was built). gathra-show and gathra-demo-source find the
# library beside them.
function(gathra_install_tools)
  if(TARGET gathra_sim)
    install(TARGETS gathra_sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
  endif()
  foreach(tool gathra_show gathra_demo_source)
    if(TARGET ${tool})
      set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
      install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL gathra_install_tools)
