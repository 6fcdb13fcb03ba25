# The Windows bundle: a .zip that a host integrator unpacks. What goes into a
# host's folder is bin/ alone (MacroFunction.dll); lib/ and include/ are for
# building the host; tools/ holds mfhost.exe with the Qt and runtime DLLs it
# needs; licenses/ the texts of everything the bundle ships.
#   cmake -S . -B build/win-host -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
#         -DMF_QT4=ON -DMF_BUILD_TESTS=OFF ... && cmake --build build/win-host
#   (cd build/win-host && cpack)
#
# MF_WIN_ABI names the member-function conventions of the hosts the DLL
# serves; it ends the bundle's name.
set(MF_WIN_ABI "gcc4.7-and-later" CACHE STRING
    "The host conventions the Windows bundle serves, in its file name")

if(MF_QT4)
    set(mf_qt_prefix "${MF_QT4_PREFIX}")
else()
    set(mf_qt_prefix "${MF_QT_MINGW_PREFIX}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/MinGWRuntime.cmake)
mf_mingw_runtime_dlls(mf_runtime_dlls)

# The export table with its ordinals, for hosts that import by ordinal or
# make an import library of their own (dlltool, lib /def).
install(FILES ${MF_EXPORT_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR})

# A consumer links the import library alone: the Qt targets CMake records as
# the DLL's runtime dependencies are this build's own names.
install(CODE "
    file(GLOB mf_targets \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MF_CMAKE_DIR}/MacroFunctionTargets-*.cmake\")
    foreach(file IN LISTS mf_targets)
        file(READ \"\${file}\" lines)
        string(REGEX REPLACE \"\n  IMPORTED_LINK_DEPENDENT_LIBRARIES_[A-Z]+ [^\n]*\" \"\" lines \"\${lines}\")
        file(WRITE \"\${file}\" \"\${lines}\")
    endforeach()")

if(TARGET mfhost)
    # Qt's DLLs for mfhost.exe, and the MinGW runtime DLLs that they and
    # mfhost.exe import (the library has its runtime linked in).
    set(mf_tool_dlls $<TARGET_FILE:Qt::Core> $<TARGET_FILE:Qt::Network> ${mf_runtime_dlls})
    install(FILES ${mf_tool_dlls} DESTINATION ${MF_TOOLS_INSTALL_DIR})
    # Debian's runtime DLLs carry their debugging sections (libstdc++ 21 MB).
    foreach(path IN LISTS mf_runtime_dlls)
        get_filename_component(name "${path}" NAME)
        install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MF_TOOLS_INSTALL_DIR}/${name}\")")
    endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PackagingLicenses.cmake)
mf_install_licenses("${mf_qt_prefix}" "${mf_runtime_dlls}")

set(MF_QT_DLL_VERSION "${QT_VERSION}")
if(MF_QT_MAJOR EQUAL 4)
    set(MF_QT_DLLS "QtCore4.dll and QtNetwork4.dll")
    set(MF_QT_CORE_DLL "QtCore4.dll")
else()
    set(MF_QT_DLLS "Qt${MF_QT_MAJOR}Core.dll and Qt${MF_QT_MAJOR}Network.dll")
    set(MF_QT_CORE_DLL "Qt${MF_QT_MAJOR}Core.dll")
endif()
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
  layout), and is built against a Qt @MF_QT_DLL_VERSION@ with the same. A host
  built with MinGW GCC 4.7 or later (Qt 4.8.6 and 4.8.7 SDKs) needs the
  other bundle, ...-win32-gcc4.7-and-later.zip.")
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
set(CPACK_PACKAGE_FILE_NAME "MacroFunction-${PROJECT_VERSION}-win32-${MF_WIN_ABI}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
