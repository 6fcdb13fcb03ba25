#!/usr/bin/env bash
# Wine for running the i686 MinGW builds headless: installs wine32
# (idempotent), creates the Wine prefix (WINEPREFIX, as scripts/lib/wine.sh
# defaults it) with the null display driver, and prints the runtime DLLs
# one per line. The helpers the Windows scripts use are in scripts/lib/wine.sh.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/packages.sh"
. "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"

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
