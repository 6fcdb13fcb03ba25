# The export list (src/frame/exports.txt) and what is made from it, into
# ${PROJECT_BINARY_DIR}/exports:
#   MacroFunction.map  the linker version script of the shared library
#   MacroFunction.def  the DLL's export table, names and ordinals
#   mf_exports.inc     one line per export for C++ that includes it, with
#                      MF_EXPORT_FUNCTION(ordinal, name) and
#                      MF_EXPORT_CONSTRUCTOR(ordinal, "symbol", entry) defined
#                      by the includer (entry: constructComplete, constructBase)
# Sets MF_EXPORT_LIST (the list's path), MF_EXPORTED_NAMES (the symbols in
# ordinal order; MF_EXPORTED_NAMES_ARG the same joined by commas) and the target mf_export_list, whose include folder holds
# mf_exports.inc. Refuses a list whose ordinals do not run 1, 2, ... in the
# byte order of the symbols.
set(MF_EXPORT_LIST ${PROJECT_SOURCE_DIR}/src/frame/exports.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MF_EXPORT_LIST})
set(mf_exports_dir ${PROJECT_BINARY_DIR}/exports)

file(STRINGS ${MF_EXPORT_LIST} mf_export_lines REGEX "^[0-9]")
set(MF_EXPORTED_NAMES "")
set(mf_def "; The export table of MacroFunction.dll: names and ordinals are fixed.\n")
string(APPEND mf_def "LIBRARY \"MacroFunction.dll\"\nEXPORTS\n")
set(mf_inc "// Made from src/frame/exports.txt by cmake/Exports.cmake.\n")
set(mf_previous "")
set(mf_expected 1)
foreach(line IN LISTS mf_export_lines)
    if(NOT line MATCHES "^([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([a-z]+)[ \t]*$")
        message(FATAL_ERROR "${MF_EXPORT_LIST}: not 'ordinal symbol subsystem': '${line}'")
    endif()
    set(ordinal ${CMAKE_MATCH_1})
    set(symbol ${CMAKE_MATCH_2})
    if(NOT ordinal EQUAL mf_expected)
        message(FATAL_ERROR "${MF_EXPORT_LIST}: ${symbol} has ordinal ${ordinal}, not ${mf_expected}")
    endif()
    if(mf_previous AND NOT mf_previous STRLESS symbol)
        message(FATAL_ERROR "${MF_EXPORT_LIST}: ${symbol} comes before ${mf_previous} in byte order")
    endif()
    list(APPEND MF_EXPORTED_NAMES ${symbol})
    string(APPEND mf_def "    ${symbol} @${ordinal}\n")
    if(symbol MATCHES "^_ZN13MacroFunctionC([12])Ev$")
        if(CMAKE_MATCH_1 EQUAL 1)
            set(entry constructComplete)
        else()
            set(entry constructBase)
        endif()
        string(APPEND mf_inc "MF_EXPORT_CONSTRUCTOR(${ordinal}, \"${symbol}\", ${entry})\n")
    else()
        string(APPEND mf_inc "MF_EXPORT_FUNCTION(${ordinal}, ${symbol})\n")
    endif()
    set(mf_previous ${symbol})
    math(EXPR mf_expected "${mf_expected} + 1")
endforeach()

# An anonymous version node keeps the names unversioned.
list(JOIN MF_EXPORTED_NAMES ";\n    " mf_map_body)
file(CONFIGURE OUTPUT ${mf_exports_dir}/MacroFunction.map
     CONTENT "{\n  global:\n    ${mf_map_body};\n  local: *;\n};\n")
file(CONFIGURE OUTPUT ${mf_exports_dir}/MacroFunction.def CONTENT "${mf_def}")
file(CONFIGURE OUTPUT ${mf_exports_dir}/mf_exports.inc CONTENT "${mf_inc}")
# The same names for a test command's -D argument, where ';' would split.
string(REPLACE ";" "," MF_EXPORTED_NAMES_ARG "${MF_EXPORTED_NAMES}")
set(MF_EXPORT_MAP ${mf_exports_dir}/MacroFunction.map)
set(MF_EXPORT_DEF ${mf_exports_dir}/MacroFunction.def)

add_library(mf_export_list INTERFACE)
target_include_directories(mf_export_list INTERFACE $<BUILD_INTERFACE:${mf_exports_dir}>)
