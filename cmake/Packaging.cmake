if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
    return()
endif()

# A Debian package of the installed tree: the library, its headers, the CMake
# package, the pkg-config file and the tools (mfcall, mfhost, mfabi, mfcheck). The package
# takes the build's install prefix; configure with -DCMAKE_INSTALL_PREFIX=/usr
# for Debian's layout, where GNUInstallDirs picks the multiarch libdir.
#   cmake -S . -B build/package -DCMAKE_INSTALL_PREFIX=/usr ... && cmake --build build/package
#   (cd build/package && cpack -G DEB)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME macrofunction)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MacroFunction")
set(CPACK_PACKAGE_CONTACT "MacroFunction maintainers <maintainers@macrofunction.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A shared library of value, time, serial, TCP client and mailbox functions that a host "
    "program calls from its users' macros, with its header, CMake package, pkg-config file, "
    "the mfcall, mfabi and mfcheck tools and the mfhost reference host.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# Dependencies (Qt, libmodbus) come from what the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
