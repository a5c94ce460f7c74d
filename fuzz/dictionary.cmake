# The fuzzers' dictionary, written from the engine's tables by
# fuzz/dictionary.cpp, so that it lists every function of
# base/functions.h. Included from fuzz/CMakeLists.txt, it writes
# kalven.dict into the fuzz build directory at build time (target
# kalven_fuzz_dictionary); included elsewhere, it only defines the writer.
if(NOT TARGET kalven_dictionary_writer)
  add_executable(kalven_dictionary_writer ${CMAKE_CURRENT_LIST_DIR}/dictionary.cpp)
  target_include_directories(kalven_dictionary_writer PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(kalven_dictionary_writer PRIVATE kalven_core kalven_options)
endif()

if(CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_CURRENT_LIST_DIR)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/kalven.dict
    COMMAND kalven_dictionary_writer > ${CMAKE_CURRENT_BINARY_DIR}/kalven.dict
    DEPENDS kalven_dictionary_writer
    COMMENT "Writing the fuzz dictionary from the function list")
  add_custom_target(kalven_fuzz_dictionary ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/kalven.dict)
endif()
