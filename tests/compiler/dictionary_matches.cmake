# Fails when the checked-in fuzz dictionary differs from what the writer
# makes of the function list. -DWRITER=program -DDICTIONARY=file
execute_process(COMMAND ${WRITER} OUTPUT_VARIABLE written RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WRITER} failed: ${status}")
endif()
file(READ ${DICTIONARY} checked_in)
if(NOT written STREQUAL checked_in)
  message(FATAL_ERROR "${DICTIONARY} differs from the function list; write it again with "
                      "kalven_dictionary_writer > fuzz/kalven.dict")
endif()
