# Runs mfabi on one argument and checks its exit status and that it prints
# exactly one line, ending as expected.
#   cmake -DMFABI=<mfabi> [-DEMULATOR=<a|b>] -DARGUMENT=<path> -DSTATUS=<n> -DLINE=<regex>
#         -P expect_mfabi.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${MFABI} ${ARGUMENT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "mfabi ${ARGUMENT}: exit status ${status}, expected ${STATUS}\n${out}${err}")
endif()
if(NOT out MATCHES "^[^\n]+\n$")
    message(FATAL_ERROR "mfabi ${ARGUMENT}: not one line:\n${out}")
endif()
if(NOT out MATCHES "${LINE}\n$")
    message(FATAL_ERROR "mfabi ${ARGUMENT}: the line does not end in '${LINE}':\n${out}")
endif()
