# Runs COMMAND --help and requires the exports it lists to be exactly those
# of EXPORTED_NAMES (src/frame/exports.txt, comma-joined), the constructor
# entries included.
execute_process(COMMAND ${COMMAND} --help RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${COMMAND} --help: exit status ${status}")
endif()
# The list follows the line "exports:".
string(FIND "${out}" "\nexports:\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${COMMAND} --help lists no exports")
endif()
string(SUBSTRING "${out}" ${at} -1 out)
string(REGEX MATCHALL "\n  [A-Za-z0-9_]+" listed "${out}")
list(TRANSFORM listed REPLACE "^\n  " "")
list(SORT listed)

string(REPLACE "," ";" wanted "${EXPORTED_NAMES}")
list(SORT wanted)
if(NOT listed STREQUAL wanted)
    message(FATAL_ERROR "mfcall knows\n  ${listed}\nthe export list has\n  ${wanted}")
endif()
