# Runs COMMAND --library LIBRARY WORDS... and requires a non-zero exit status,
# nothing run, and MESSAGE on stderr.
execute_process(COMMAND ${COMMAND} --library ${LIBRARY} ${WORDS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
    message(FATAL_ERROR "exit status 0 for: ${WORDS}")
endif()
if(NOT out STREQUAL "")
    message(FATAL_ERROR "a call ran before the refusal: ${out}")
endif()
string(FIND "${err}" "${MESSAGE}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "stderr lacks '${MESSAGE}': ${err}")
endif()
