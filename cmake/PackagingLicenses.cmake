# mf_install_licenses(<qt prefix> <runtime dlls>): the licence texts of what
# the Windows bundle ships, into licenses/:
#   Qt-*              Qt's licence and exception, from the Qt prefix
#   gcc-runtime-*     libstdc++ and libgcc (in the DLL and beside mfhost.exe):
#                     GPL 3 with the GCC Runtime Library Exception, as the
#                     Debian package of the compiler's runtime states them
#   winpthreads-*     winpthread (likewise): mingw-w64's copyright file
# Debian's copyright files come from the packages that hold the DLLs.
function(mf_debian_copyright path out)
    execute_process(COMMAND dpkg-query -S "${path}" OUTPUT_VARIABLE owner
                    RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE ":.*" "" package "${owner}")
    set(file /usr/share/doc/${package}/copyright)
    if(failed OR NOT EXISTS "${file}")
        message(FATAL_ERROR "no Debian copyright file for ${path}: the bundle needs its licence")
    endif()
    set(${out} "${file}" PARENT_SCOPE)
endfunction()

function(mf_install_licenses qt_prefix runtime_dlls)
    set(dir licenses)
    file(GLOB qt_texts "${qt_prefix}/LICENSE.LGPL*" "${qt_prefix}/LGPL_EXCEPTION.txt")
    if(NOT qt_texts)
        # Qt 5 built from Debian's sources installs no licence: Debian's
        # package of the same sources states it, LGPL 3 among its choices.
        set(debian_qt /usr/share/doc/libqt5core5a/copyright)
        if(NOT EXISTS ${debian_qt})
            message(FATAL_ERROR "${qt_prefix} holds no LICENSE.LGPL* or LGPL_EXCEPTION.txt, "
                                "and ${debian_qt} is missing")
        endif()
        install(FILES ${debian_qt} DESTINATION ${dir} RENAME Qt-copyright.txt)
        install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION ${dir} RENAME Qt-LGPL-3.txt)
        install(FILES /usr/share/common-licenses/GPL-3 DESTINATION ${dir} RENAME Qt-GPL-3.txt)
    endif()
    foreach(text IN LISTS qt_texts)
        get_filename_component(name "${text}" NAME)
        string(REGEX REPLACE "\\.txt$" "" name "${name}")
        install(FILES "${text}" DESTINATION ${dir} RENAME "Qt-${name}.txt")
    endforeach()

    foreach(path IN LISTS runtime_dlls)
        get_filename_component(name "${path}" NAME)
        mf_debian_copyright("${path}" copyright)
        if(name MATCHES "winpthread")
            install(FILES "${copyright}" DESTINATION ${dir} RENAME winpthreads-copyright.txt)
        else()
            set(gcc_copyright "${copyright}")
        endif()
    endforeach()
    install(FILES "${gcc_copyright}" DESTINATION ${dir} RENAME gcc-runtime-copyright.txt)
    install(FILES /usr/share/common-licenses/GPL-3 DESTINATION ${dir} RENAME gcc-runtime-GPL-3.txt)
endfunction()
