# The Windows bundle: a .zip that a host integrator unpacks, with the DLL,
# its import library and the two headers, mfhost.exe and what it needs to
# run beside it, and a text on which hosts the DLL serves.
#   cmake -S . -B build/win-host -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
#         -DMF_QT4=ON -DMF_BUILD_TESTS=OFF ... && cmake --build build/win-host
#   (cd build/win-host && cpack)
if(TARGET mfhost)
    # Qt's DLLs for mfhost.exe, and the MinGW runtime DLLs that they and
    # mfhost.exe import (the library has its runtime linked in).
    set(mf_bundle_dlls $<TARGET_FILE:Qt::Core> $<TARGET_FILE:Qt::Network>)
    include(${PROJECT_SOURCE_DIR}/cmake/MinGWRuntime.cmake)
    mf_mingw_runtime_dlls(runtime_dlls)
    list(APPEND mf_bundle_dlls ${runtime_dlls})
    install(FILES ${mf_bundle_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Debian's runtime DLLs carry their debugging sections (libstdc++ 21 MB).
    foreach(path IN LISTS mf_bundle_dlls)
        if(path MATCHES "^/")
            get_filename_component(name "${path}" NAME)
            install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")")
        endif()
    endforeach()
endif()

set(MF_QT4_VERSION "${QT_VERSION}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-bundle.txt
               ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME MacroFunction)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MacroFunction")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_SYSTEM_NAME win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
