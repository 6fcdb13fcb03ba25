# mf_mingw_runtime_dlls(<out>): the MinGW runtime DLLs that programs built
# with the compiler import (C++ runtime, libgcc, winpthread), as real paths.
# With the conventions before GCC 4.7 (MF_MINGW_BEFORE_GCC47_RUNTIME) the C++ runtime
# is linked in everywhere (Qt's DLLs included): the compiler's own DLL of it
# has the other conventions.
function(mf_mingw_runtime_dlls out)
    set(dlls "")
    set(names libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    if(MF_MINGW_BEFORE_GCC47_RUNTIME)
        list(REMOVE_ITEM names libstdc++-6.dll)
    endif()
    foreach(dll ${names})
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
