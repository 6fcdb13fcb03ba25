# Runs check_windows_xp.cmake on an image that imports functions newer than
# XP and requires that it fails naming each of them.
#   cmake -DOBJDUMP=<objdump> -DIMAGE=<dll> -DCHECK=<check_windows_xp.cmake> "-DNAMES=<a;b>"
#         -P expect_xp_refusal.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DIMAGE=${IMAGE} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
    message(FATAL_ERROR "the check passed ${IMAGE}:\n${out}${err}")
endif()
foreach(name IN LISTS NAMES)
    if(NOT err MATCHES "imports ${name} from kernel32.dll")
        message(FATAL_ERROR "the check did not name ${name}:\n${err}")
    endif()
endforeach()
