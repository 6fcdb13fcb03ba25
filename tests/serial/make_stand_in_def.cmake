# Writes the module-definition file of a stand-in QtCore4.dll: every name the
# DLL under test imports from QtCore4.dll, and the member functions the
# decoder reads, all at one entry whose code the decoder cannot read.
#   cmake -DOBJDUMP=<objdump> -DDLL=<MacroFunction.dll> -DOUT=<file.def> -P make_stand_in_def.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
string(REGEX MATCH "DLL Name: QtCore4\\.dll\n[^\n]*\n(([^\n]+\n)*)" block "${dump}")
string(REGEX MATCHALL "[0-9a-f]+\t +[0-9]+ +[^\n]+" lines "${CMAKE_MATCH_1}")
set(names _ZNK7QObject6threadEv _ZNK9QIODevice6isOpenEv _ZN7QObject12blockSignalsEb)
foreach(line IN LISTS lines)
    string(REGEX REPLACE ".* ([^ ]+)$" "\\1" name "${line}")
    list(APPEND names ${name})
endforeach()
list(REMOVE_DUPLICATES names)
if(NOT "_ZN9QIODevice4readEPcx" IN_LIST names)
    message(FATAL_ERROR "${DLL} imports no QIODevice::read from QtCore4.dll:\n${block}")
endif()
set(def "LIBRARY QtCore4.dll\nEXPORTS\n    mf_stand_in_calls DATA\n")
foreach(name IN LISTS names)
    string(APPEND def "    ${name} = mf_stand_in_unreadable\n")
endforeach()
file(WRITE ${OUT} "${def}")
