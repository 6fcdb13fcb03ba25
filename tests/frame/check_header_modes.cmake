# Compiles the public headers' test sources in each language mode a host may
# use, with warnings as errors; fails naming every mode that does not
# compile.
#   -DCXX=<compiler> -DSOURCES=<dir> -DINCLUDE=<dir> -DEXPORTS=<dir of mf_exports.inc>
#   -DHEADER_MODES=<modes, '|' between>          MacroFunction.h (c99 = C)
#   -DQT_MODES=<modes> -DQT_INCLUDES=<dirs> -DQT_DEFINES=<names> -DQT_FLAGS=<flags>
#                                                QextSerialPort.h
cmake_minimum_required(VERSION 3.25)
set(warnings -Wall -Wextra -Wpedantic -Werror)
set(failed "")

# compile(<label> <source> <std> <extra args...>)
function(compile label source std)
    if(std MATCHES "^(gnu|c)[0-9]+$")
        set(language -x c)
    else()
        set(language -x c++)
    endif()
    execute_process(COMMAND "${CXX}" ${language} -std=${std} ${warnings} -fsyntax-only
                            -I "${INCLUDE}" ${ARGN} "${source}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0)
        message(STATUS "${label} -std=${std}: compiles")
    else()
        message("${label} -std=${std}: does not compile\n${out}")
        set(failed "${failed} ${label}:${std}" PARENT_SCOPE)
    endif()
endfunction()

string(REPLACE "|" ";" header_modes "${HEADER_MODES}")
foreach(std IN LISTS header_modes)
    compile(MacroFunction.h "${SOURCES}/header_modes.c" ${std} -I "${EXPORTS}")
endforeach()

if(QT_MODES)
    string(REPLACE "|" ";" qt_modes "${QT_MODES}")
    string(REPLACE "|" ";" qt_includes "${QT_INCLUDES}")
    string(REPLACE "|" ";" qt_defines "${QT_DEFINES}")
    set(qt_args ${QT_FLAGS})
    foreach(dir IN LISTS qt_includes)
        list(APPEND qt_args -isystem "${dir}")
    endforeach()
    foreach(name IN LISTS qt_defines)
        list(APPEND qt_args -D${name})
    endforeach()
    foreach(std IN LISTS qt_modes)
        compile(QextSerialPort.h "${SOURCES}/qext_header_modes.cpp" ${std} ${qt_args})
    endforeach()
endif()

if(failed)
    message(FATAL_ERROR "not compiled:${failed}")
endif()
