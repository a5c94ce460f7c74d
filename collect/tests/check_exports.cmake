# Checks the shared library as the loader sees it: SONAME libgathra.so.1 and
# SHOWCCDIALOG as the only symbol it defines for others. Run as
#   cmake -DLIBRARY=libgathra.so -DNM=nm -DREADELF=readelf -P check_exports.cmake
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libgathra\\.so\\.1\\]")
  message(FATAL_ERROR "SONAME is not libgathra.so.1:\n${dynamic}")
endif()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
  # The version node itself (type A) is no symbol of the code.
  if(line MATCHES "^[0-9a-f]+ ([A-Za-z]) (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND exported "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT exported STREQUAL "SHOWCCDIALOG@@GATHRA_1")
  message(FATAL_ERROR "the library exports: ${exported}")
endif()
message(STATUS "libgathra exports only SHOWCCDIALOG, SONAME libgathra.so.1")
