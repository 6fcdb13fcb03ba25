# The Windows bundle: a .zip that a host integrator unpacks. What goes into a
# host's folder is bin/ alone (MacroFunction.dll); lib/ and include/ are for
# building the host; tools/ holds mfhost.exe with the Qt and runtime DLLs it
# needs; licenses/ the texts of everything the bundle ships.
#   cmake -S . -B build/win-host -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
#         -DMF_QT4=ON -DMF_BUILD_TESTS=OFF ... && cmake --build build/win-host
#   (cd build/win-host && cpack)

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
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-bundle.txt
               ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME MacroFunction)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MacroFunction")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME "MacroFunction-${PROJECT_VERSION}-win32")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
