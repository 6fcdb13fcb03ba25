# mf_mingw_runtime_dlls(<out>): the MinGW runtime DLLs that programs built
# with the compiler import (C++ runtime, libgcc, winpthread), as real paths.
function(mf_mingw_runtime_dlls out)
    set(dlls "")
    foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} knows no ${dll}")
        endif()
        get_filename_component(path "${path}" REALPATH)
        list(APPEND dlls ${path})
    endforeach()
    set(${out} ${dlls} PARENT_SCOPE)
endfunction()
