# Sourced by the Windows scripts: the helpers that run the i686 MinGW builds
# under Wine and put the runtime DLLs beside a test program.
#
#   mf_mingw_runtime_dlls        paths of libstdc++-6, libgcc_s_dw2-1, libwinpthread-1 (posix)
#   mf_copy_runtime_dlls DIR [QT_PREFIX]
#                                copy those and Qt5Core/Qt5Network.dll into DIR
#   mf_wine_env                  export WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES
#
#   WINEPREFIX defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/macrofunction-wine32.

mf_mingw_runtime_dlls() {
    local d f
    # gcc's own runtime lives in the versioned -posix dir; winpthread in the sysroot.
    d=$(ls -d /usr/lib/gcc/i686-w64-mingw32/*-posix 2>/dev/null | sort -V | tail -1)
    for f in "$d/libstdc++-6.dll" "$d/libgcc_s_dw2-1.dll" /usr/i686-w64-mingw32/lib/libwinpthread-1.dll; do
        [ -f "$f" ] || { echo "mf_mingw_runtime_dlls: missing $f" >&2; return 1; }
        echo "$f"
    done
}

mf_copy_runtime_dlls() {
    local dir=$1 qt=${2:-${MF_QT_MINGW_PREFIX:-${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}/qt5-mingw-i686}}
    mkdir -p "$dir"
    mf_mingw_runtime_dlls | xargs -r cp -u -t "$dir" || return 1
    cp -u "$qt/bin/Qt5Core.dll" "$qt/bin/Qt5Network.dll" "$dir"/
}

mf_wine_env() {
    export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/macrofunction-wine32}
    export WINEARCH=win32            # 32-bit prefix: the programs are i686
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}   # no Mono/Gecko install dialogs
    unset DISPLAY                    # headless: never try to open windows
}
