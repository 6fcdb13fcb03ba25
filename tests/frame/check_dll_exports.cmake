# Reads the export directory of the built DLL (objdump -p) and compares it
# with the export list: module name, ordinal base 1, exactly 41 entries,
# each name at its ordinal, no decorated alias and nothing else.
#   cmake -DOBJDUMP=<objdump> -DDLL=<MacroFunction.dll> -DEXPORTED_NAMES=<symbols of src/frame/exports.txt, comma-joined>
#         -P check_dll_exports.cmake
cmake_minimum_required(VERSION 3.25)

# The export list's symbols, in ordinal order.
string(REPLACE "," ";" table "${EXPORTED_NAMES}")
list(LENGTH table listed)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

set(problems "")
macro(expect what got wanted)
    if(NOT "${got}" STREQUAL "${wanted}")
        string(APPEND problems "${what}: ${got}, expected ${wanted}\n")
    endif()
endmacro()
# First capture of regex in the dump, or "(none)".
function(field regex out)
    if(dump MATCHES "${regex}")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "(none)" PARENT_SCOPE)
    endif()
endfunction()

field("\nName[ \t]+[0-9a-fA-F]+ ([^\n]+)" module)
field("\nOrdinal Base[ \t]+([0-9]+)" base)
field("Export Address Table[ \t]+([0-9a-fA-F]+)\n" addresses)
field("\\[Name Pointer/Ordinal\\] Table[ \t]+([0-9a-fA-F]+)\n" names)
expect("module name" "${module}" "MacroFunction.dll")
expect("ordinal base" "${base}" 1)
foreach(count addresses names)
    if(${count} MATCHES "^[0-9a-fA-F]+$")
        math(EXPR ${count} "0x${${count}}")
    endif()
    expect("${count} in the directory" "${${count}}" ${listed})
endforeach()

# "[   0] ADDSUM" (index from the base), or "[   0] +base[   1] ADDSUM" from
# newer objdumps.
set(got "")
if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table\n(.*)")
    string(REGEX REPLACE "\n[ \t]*\n.*" "" listing "${CMAKE_MATCH_1}")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*\\[ *([0-9]+)\\] +(\\+base\\[ *([0-9]+)\\] +)?([^ \t]+)")
            if(CMAKE_MATCH_3)
                set(ordinal ${CMAKE_MATCH_3})
            else()
                math(EXPR ordinal "${CMAKE_MATCH_1} + 1")
            endif()
            list(APPEND got "${ordinal} ${CMAKE_MATCH_4}")
        endif()
    endforeach()
endif()
set(wanted "")
set(ordinal 0)
foreach(name IN LISTS table)
    math(EXPR ordinal "${ordinal} + 1")
    list(APPEND wanted "${ordinal} ${name}")
endforeach()
if(NOT got STREQUAL wanted)
    list(JOIN got "\n  " got_text)
    string(APPEND problems "named exports (ordinal name):\n  ${got_text}\n")
endif()

if(problems)
    message(FATAL_ERROR "export table of ${DLL} differs:\n${problems}")
endif()
message(STATUS "${DLL}: the ${listed} exports, ordinals 1..${listed} in order")
