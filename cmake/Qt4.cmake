# Qt 4.8 from its install prefix (MF_QT4_PREFIX), which has no CMake package:
# imported targets Qt::Core and Qt::Network as the rest of the build names
# them, and moc for AUTOMOC. The prefix is one that
# scripts/build-qt4-mingw.sh makes: DLLs and their import libraries, headers
# per module, and moc as a program of the build machine.
if(NOT MF_QT4_PREFIX)
    if(DEFINED ENV{MF_QT4_PREFIX})
        set(_mf_qt4 "$ENV{MF_QT4_PREFIX}")
    else()
        set(_mf_qt4 "$ENV{MF_QT_MINGW_CACHE}")
        if(NOT _mf_qt4)
            set(_mf_qt4 /var/cache/macrofunction)
        endif()
        # The cache's link for the conventions the toolchain builds with:
        # the older ones bring a C++ runtime of their own.
        if(MF_MINGW_BEFORE_GCC47_RUNTIME)
            set(_mf_qt4 "${_mf_qt4}/qt4-mingw-i686-before-gcc47")
        else()
            set(_mf_qt4 "${_mf_qt4}/qt4-mingw-i686")
        endif()
    endif()
    get_filename_component(_mf_qt4 "${_mf_qt4}" REALPATH)
    set(MF_QT4_PREFIX "${_mf_qt4}" CACHE PATH "Qt 4.8 install prefix")
endif()

set(_mf_qt4_header "${MF_QT4_PREFIX}/include/QtCore/qglobal.h")
if(NOT EXISTS "${_mf_qt4_header}")
    message(FATAL_ERROR "No Qt 4.8 at MF_QT4_PREFIX=${MF_QT4_PREFIX}: build it with "
                        "MF_QT4_SOURCE=<Qt 4.8 sources> scripts/build-qt4-mingw.sh")
endif()
file(STRINGS "${_mf_qt4_header}" _mf_qt4_version REGEX "^#define QT_VERSION_STR")
string(REGEX MATCH "4\\.[0-9]+\\.[0-9]+" QT4_VERSION "${_mf_qt4_version}")
if(NOT QT4_VERSION MATCHES "^4\\.8\\.")
    message(FATAL_ERROR "${MF_QT4_PREFIX} holds Qt '${QT4_VERSION}', not 4.8")
endif()
# What find_package(QT ...) sets for Qt 5 and 6; AUTOMOC reads these too.
set(QT_VERSION_MAJOR 4)
set(QT_VERSION_MINOR 8)
set(QT_VERSION ${QT4_VERSION})

# _mf_qt4_module(<Name> <module> <defines...>)
function(_mf_qt4_module name module)
    add_library(Qt::${name} SHARED IMPORTED GLOBAL)
    set(dll "${MF_QT4_PREFIX}/bin/${module}4.dll")
    if(NOT EXISTS "${dll}")
        set(dll "${MF_QT4_PREFIX}/lib/${module}4.dll")
    endif()
    set_target_properties(Qt::${name} PROPERTIES
        IMPORTED_LOCATION "${dll}"
        IMPORTED_IMPLIB "${MF_QT4_PREFIX}/lib/lib${module}4.a"
        INTERFACE_INCLUDE_DIRECTORIES
            "${MF_QT4_PREFIX}/include;${MF_QT4_PREFIX}/include/${module}"
        INTERFACE_COMPILE_DEFINITIONS "${ARGN}"
        INTERFACE_QT_MAJOR_VERSION 4)
    set_property(TARGET Qt::${name} APPEND PROPERTY COMPATIBLE_INTERFACE_STRING QT_MAJOR_VERSION)
endfunction()

# The definitions qmake gives a Windows program of a shared Qt 4; -mthreads
# as Qt itself was built, for thread-safe exception handling.
_mf_qt4_module(Core QtCore QT_CORE_LIB QT_DLL UNICODE QT_LARGEFILE_SUPPORT QT_THREAD_SUPPORT)
set_property(TARGET Qt::Core APPEND PROPERTY INTERFACE_COMPILE_OPTIONS -mthreads
    # Qt 4's headers predate C++11: quiet what GCC 12 says of them at C++20.
    -Wno-deprecated-copy -Wno-attributes -Wno-deprecated-enum-enum-conversion
    -Wno-deprecated-enum-float-conversion)
set_property(TARGET Qt::Core APPEND PROPERTY INTERFACE_LINK_OPTIONS -mthreads)
_mf_qt4_module(Network QtNetwork QT_NETWORK_LIB)
set_property(TARGET Qt::Network APPEND PROPERTY INTERFACE_LINK_LIBRARIES Qt::Core ws2_32)

add_executable(Qt4::moc IMPORTED GLOBAL)
set_target_properties(Qt4::moc PROPERTIES IMPORTED_LOCATION "${MF_QT4_PREFIX}/bin/moc")
