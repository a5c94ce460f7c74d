# Installs the build into a scratch prefix and imports the package from it
# with PYTHONPATH alone set: cmake -DBUILD_DIR=... -DPREFIX=... -DPYTHON=...
# -DPACKAGE_DIR=... -DCHECK=installed_check.py -P installed_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
# Nothing else of the environment: no LD_LIBRARY_PATH, no KALVEN_PROFILE.
# A sanitizer's runtime, when the build has one, stays first.
set(preload "")
if(DEFINED ENV{LD_PRELOAD})
  set(preload "LD_PRELOAD=$ENV{LD_PRELOAD}" "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}")
endif()
execute_process(
  COMMAND env -i PYTHONPATH=${PREFIX}/${PACKAGE_DIR} ${preload} ${PYTHON} ${CHECK} ${PREFIX}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed package failed its check")
endif()
