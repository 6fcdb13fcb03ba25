#!/usr/bin/env bash
# Wine for running the i686 MinGW builds headless, plus helpers to put the
# runtime DLLs beside a test program.
#
#   scripts/setup-wine.sh          install wine32 (idempotent), create the Wine
#                                  prefix, print the runtime DLLs one per line
#   . scripts/setup-wine.sh        only define the helpers below:
#     mf_mingw_runtime_dlls        paths of libstdc++-6, libgcc_s_dw2-1, libwinpthread-1 (posix)
#     mf_copy_runtime_dlls DIR [QT_PREFIX]
#                                  copy those and Qt5Core/Qt5Network.dll into DIR
#     mf_wine_env                  export WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES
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

# Sourced: helpers only.
[[ "${BASH_SOURCE[0]}" != "$0" ]] && return 0

set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/packages.sh"

# wine32 is an i386 package; needs the foreign architecture enabled.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    can_be_root "enabling the i386 architecture for wine32" || exit 1
    as_root dpkg --add-architecture i386
fi
install_missing wine wine32:i386

mf_wine_env
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "setup-wine: creating Wine prefix $WINEPREFIX" >&2
    mkdir -p "$(dirname "$WINEPREFIX")"   # wine refuses if the parent is missing
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
# Without a display Qt 4's event dispatcher cannot make its window under
# Wine's default display driver, and its event loop never wakes: the null
# driver serves it.
if ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    wineserver -k || true   # the desktop process started with the old driver
fi
mf_mingw_runtime_dlls
