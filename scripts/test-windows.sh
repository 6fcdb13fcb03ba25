#!/usr/bin/env bash
# The 32-bit Windows DLL: cross-builds MacroFunction.dll and its test suite
# with MinGW and runs the suite under Wine, headless. Installs what is
# missing first (as root or through sudo): the MinGW compilers, GoogleTest's
# sources and Wine. Which Qt the DLL is built against:
#
#   MF_WIN_QT=4   Qt 4.8, in build/win: the DLL the bundle ships. Qt 4.8 for
#                 the target is built once per machine into a cache outside
#                 the work tree by scripts/build-qt4-mingw.sh, from the
#                 sources MF_QT4_SOURCE names; without that build the script
#                 says so and tests nothing.
#   MF_WIN_QT=5   Qt 5.15, in build/win-qt5 (Qt 5 for the target is built
#                 from Debian's own sources by scripts/build-qt-mingw.sh,
#                 about 8 minutes on 15 cores, once per machine).
#   unset         Qt 4.8 when its build is in the cache, else Qt 5.15: the
#                 Windows code is tested on every machine.
#   MF_WIN_ABI=before-gcc4.7
#                 the Qt 4 DLL for hosts built with MinGW before GCC 4.7, in
#                 build/win-before-gcc47: the DLL, GoogleTest and the test
#                 programs with those conventions and their C++ runtime,
#                 against a Qt 4.8 built the same way (Qt 4 only; without
#                 that build the script says so and tests nothing)
# The builds are the presets win, win-before-gcc47 and win-qt5
# (CMakePresets.json). MF_JOBS caps the parallel jobs (default: every
# core). The last line names the DLL that was tested.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
. scripts/lib/jobs.sh

qt=${MF_WIN_QT:-}
abi=${MF_WIN_ABI:-gcc4.7-and-later}
export MF_WIN_ABI=$abi
case "$abi" in
    gcc4.7-and-later) preset4=win ;;
    before-gcc4.7) preset4=win-before-gcc47 qt=${qt:-4} ;;
    *) echo "test-windows: MF_WIN_ABI is '$abi', not gcc4.7-and-later or before-gcc4.7" >&2; exit 2 ;;
esac
if [ "$abi" != gcc4.7-and-later ] && [ "$qt" != 4 ]; then
    echo "test-windows: MF_WIN_ABI=$abi is for Qt 4 only" >&2
    exit 2
fi

qt4_log=$(mktemp)
qt4_prefix=$(./scripts/build-qt4-mingw.sh --query 2>"$qt4_log" | tail -1) || qt4_prefix=
if [ -z "$qt" ]; then
    if [ -n "$qt4_prefix" ]; then
        qt=4
    else
        qt=5
        echo "test-windows: no Qt 4.8 for MinGW in ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}:" \
             "testing the Qt 5.15 DLL, built from Debian's sources (README: The Windows DLL)" >&2
    fi
fi
if [ "$qt" = 4 ]; then
    if [ -z "$qt4_prefix" ]; then
        grep -v '^build-qt4-mingw: no Qt' "$qt4_log" >&2 || true
        rm -f "$qt4_log"
        echo "test-windows: the Qt 4 DLL ($abi) was not built: no Qt 4.8 for MinGW ($abi) in" \
             "${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}; build it once with" \
             "MF_WIN_ABI=$abi MF_QT4_SOURCE=<Qt 4.8 git directory, tree or archive> scripts/build-qt4-mingw.sh (README: The Windows DLL)"
        exit 0
    fi
    preset=$preset4
    qt_prefix=$qt4_prefix
    qt_args=(-DMF_QT4_PREFIX="$qt4_prefix")
    if [ "$abi" = before-gcc4.7 ]; then
        qt_args+=(-DMF_MINGW_SYSV_RUNTIME="$(./scripts/build-runtime-mingw-sysv.sh | tail -1)")
    fi
fi
rm -f "$qt4_log"

install_missing cmake ninja-build g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix \
    binutils-mingw-w64-i686 googletest

if [ "$qt" != 4 ]; then
    qt_prefix=$(./scripts/build-qt-mingw.sh | tail -1)
    qt_prefix=$(realpath "$qt_prefix")   # as the toolchain resolves its default
    preset=win-qt5
    qt_args=(-DMF_QT_MINGW_PREFIX="$qt_prefix")
fi
./scripts/setup-wine.sh >/dev/null
. scripts/setup-wine.sh
mf_wine_env

build=build/$preset
cmake --preset "$preset" "${qt_args[@]}" -DMF_WINE_PREFIX="$WINEPREFIX" >/dev/null
cmake --build --preset "$preset" -j "$MF_JOBS"

# One server for the whole run instead of one per program; it ends a minute
# after the last one.
wineserver -p60 </dev/null >/dev/null 2>&1 || true   # fails when one runs already
# The round trips over the whole time range read the zone from Wine's
# registry a few hundred thousand times: they run after the rest, so that
# the timed cases do not share the machine with them.
slow='Stamps.RoundTrip|TimeThreads'
status=0
ctest --preset "$preset" -j "$MF_JOBS" -E "$slow" || status=1
ctest --preset "$preset" -j "$MF_JOBS" -R "$slow" || status=1
dll=$PWD/$build/src/MacroFunction.dll
qt_dlls=$(i686-w64-mingw32-objdump -p "$dll" | sed -n 's/.*DLL Name: \(Qt.*\.dll\)/\1/p' | tr '\n' ' ')
echo "test-windows: tested $dll ($abi, Qt $qt from $qt_prefix; imports ${qt_dlls% })," \
     "$([ "$status" = 0 ] && echo passed || echo FAILED)"
exit $status
