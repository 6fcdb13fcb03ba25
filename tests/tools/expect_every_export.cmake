# Runs COMMAND --help and requires the exports it lists to be exactly the
# functions of EXPORT_LIST (src/frame/exports.txt), the constructor entries
# aside, which no macro calls.
execute_process(COMMAND ${COMMAND} --help RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${COMMAND} --help: exit status ${status}")
endif()
string(REGEX MATCHALL "\n  [A-Za-z0-9_]+" listed "${out}")
list(TRANSFORM listed REPLACE "^\n  " "")
list(SORT listed)

file(STRINGS ${EXPORT_LIST} lines REGEX "^[0-9]")
set(wanted "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9]+[ \t]+([^ \t]+).*" "\\1" name "${line}")
    if(NOT name MATCHES "^_Z")
        list(APPEND wanted ${name})
    endif()
endforeach()
list(SORT wanted)
if(NOT listed STREQUAL wanted)
    message(FATAL_ERROR "mfcall knows\n  ${listed}\nthe export list has\n  ${wanted}")
endif()
