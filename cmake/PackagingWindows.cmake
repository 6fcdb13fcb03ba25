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
# The hosts of each MinGW convention get a DLL of their own; the bundle's
# name and text say which.
if(MF_WIN_ABI STREQUAL "before-gcc4.7")
    set(MF_WIN_HOSTS "\
  32-bit Windows programs built on Qt 4 (QtCore, QtNetwork) with a MinGW
  GCC before 4.7 (the Qt 4 SDKs up to 4.8.5 with MinGW GCC 3.4 or 4.4),
  whose serial port objects derive from QextSerialPort as qextserialport
  1.1 declares it (or from include/QextSerialPort.h). The DLL calls the
  host's Qt and port objects through member functions: it follows the
  conventions of those compilers (`this` on the stack, GCC's bit-field
  layout), and is built against a Qt @MF_QT4_VERSION@ with the same. A host
  built with MinGW GCC 4.7 or later (Qt 4.8.6 and 4.8.7 SDKs) needs the
  other bundle, ...-win32-gcc4.7-and-later.zip.")
    set(CPACK_PACKAGE_FILE_NAME MacroFunction-${PROJECT_VERSION}-win32-before-gcc4.7)
else()
    set(MF_WIN_HOSTS "\
  32-bit Windows programs built on Qt 4.8 (QtCore, QtNetwork) with MinGW
  GCC 4.7 or later, whose serial port objects derive from QextSerialPort
  as qextserialport 1.1 declares it (or from include/QextSerialPort.h).
  The DLL calls the host's Qt and port objects through member functions:
  the host's Qt 4.8 and the DLL must share MinGW's conventions from GCC
  4.7 on (thiscall member functions, -mms-bitfields). A host built with an
  older MinGW needs the other bundle, ...-win32-before-gcc4.7.zip; one built
  with MSVC or with another Qt major version needs a DLL built from the
  sources with its own compiler and Qt.")
endif()
string(CONFIGURE "${MF_WIN_HOSTS}" MF_WIN_HOSTS @ONLY)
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
