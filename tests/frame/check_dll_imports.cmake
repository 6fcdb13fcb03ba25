# Reads the import directory of the built DLL (objdump -p) and requires that
# it names Qt's own DLLs and Windows' system DLLs only: no C++ runtime,
# libgcc or winpthread DLL, which a host's older compiler ships under the
# same names.
#   cmake -DOBJDUMP=<objdump> -DDLL=<MacroFunction.dll> -DQT_DLLS=<a;b> -P check_dll_imports.cmake
cmake_minimum_required(VERSION 3.25)

set(system_dlls kernel32.dll msvcrt.dll ws2_32.dll user32.dll advapi32.dll shell32.dll
    ole32.dll ntdll.dll)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(imports "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND imports "${name}")
endforeach()
message(STATUS "imports: ${imports}")

set(problems "")
foreach(name IN LISTS imports)
    string(TOLOWER "${name}" lower)
    if(NOT name IN_LIST QT_DLLS AND NOT lower IN_LIST system_dlls)
        string(APPEND problems "imports ${name}\n")
    endif()
endforeach()
foreach(name IN LISTS QT_DLLS)
    if(NOT name IN_LIST imports)
        string(APPEND problems "does not import ${name}\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${DLL}:\n${problems}")
endif()
