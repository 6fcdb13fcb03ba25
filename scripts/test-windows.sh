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
#                 says so and tests nothing. Where the Qt 4.8 built with the
#                 MinGW conventions before GCC 4.7 is in the cache too
#                 (MF_WIN_ABI=before-gcc47 scripts/build-qt4-mingw.sh), the
#                 suite runs a second time on the same DLL file, in
#                 build/win-before-gcc47: GoogleTest, the test programs and
#                 their port objects built with those conventions and their
#                 C++ runtime (cmake/toolchain-mingw-i686-before-gcc47.cmake),
#                 loading build/win's MacroFunction.dll unchanged.
#   MF_WIN_QT=5   Qt 5.15, in build/win-qt5 (Qt 5 for the target is built
#                 from Debian's own sources by scripts/build-qt5-mingw.sh,
#                 about 8 minutes on 15 cores, once per machine).
#   unset         Qt 4.8 when its build is in the cache, else Qt 5.15: the
#                 Windows code is tested on every machine.
# The builds are the presets win, win-before-gcc47 and win-qt5
# (CMakePresets.json); with Qt 4.8, the bundle's mfcheck.exe is checked
# last, from the preset win-host (scripts/check-mfcheck-windows.sh). MF_JOBS
# caps the parallel jobs (default: every core). The last lines name the DLL
# file tested in each build, with its size and SHA-256.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
. scripts/lib/jobs.sh

qt=${MF_WIN_QT:-}

qt4_log=$(mktemp)
qt4_prefix=$(MF_WIN_ABI= ./scripts/build-qt4-mingw.sh --query 2>"$qt4_log" | tail -1) ||
    qt4_prefix=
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
        echo "test-windows: the Qt 4 DLL was not built: no Qt 4.8 for MinGW in" \
             "${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}; build it once with" \
             "MF_QT4_SOURCE=<Qt 4.8 git directory, tree or archive> scripts/build-qt4-mingw.sh (README: The Windows DLL)"
        exit 0
    fi
    preset=win
    qt_prefix=$qt4_prefix
    qt_args=(-DMF_QT4_PREFIX="$qt4_prefix")
    old_prefix=$(MF_WIN_ABI=before-gcc47 ./scripts/build-qt4-mingw.sh --query 2>/dev/null |
                 tail -1) || old_prefix=
fi
rm -f "$qt4_log"

install_missing cmake ninja-build "${MF_MINGW_PACKAGES[@]}" googletest

if [ "$qt" != 4 ]; then
    qt_prefix=$(./scripts/build-qt5-mingw.sh | tail -1)
    qt_prefix=$(realpath "$qt_prefix")   # as the toolchain resolves its default
    preset=win-qt5
    qt_args=(-DMF_QT_MINGW_PREFIX="$qt_prefix")
fi
./scripts/setup-wine.sh >/dev/null
. scripts/lib/wine.sh
mf_wine_env

# suite <preset> <cmake args...>: builds the preset's suite and runs it
# under Wine; fails when a test does.
suite() {
    local preset=$1 status=0
    shift
    cmake --preset "$preset" "$@" -DMF_WINE_PREFIX="$WINEPREFIX" >/dev/null
    cmake --build --preset "$preset" -j "$MF_JOBS" || return 1
    # One server for the whole run instead of one per program; it ends a
    # minute after the last one.
    wineserver -p60 </dev/null >/dev/null 2>&1 || true   # fails when one runs already
    # The round trips over the whole time range read the zone from Wine's
    # registry a few hundred thousand times: they run after the rest, so that
    # the timed cases do not share the machine with them.
    local slow='Stamps.RoundTrip|TimeThreads'
    ctest --preset "$preset" -j "$MF_JOBS" -E "$slow" || status=1
    ctest --preset "$preset" -j "$MF_JOBS" -R "$slow" || status=1
    return $status
}

# file_line <dll>: its path, size and SHA-256.
file_line() {
    echo "$1 ($(stat -c %s "$1") bytes, sha256 $(sha256sum "$1" | cut -c1-64))"
}

status=0
build=build/$preset
suite "$preset" "${qt_args[@]}" || status=1
dll=$PWD/$build/src/MacroFunction.dll
qt_dlls=$(i686-w64-mingw32-objdump -p "$dll" | sed -n 's/.*DLL Name: \(Qt.*\.dll\)/\1/p' | tr '\n' ' ')
lines=("test-windows: tested $(file_line "$dll") in $build, Qt $qt from $qt_prefix (imports ${qt_dlls% }): $([ "$status" = 0 ] && echo passed || echo FAILED)")

# The same file under test programs, ports and a Qt 4.8 of the MinGW
# conventions before GCC 4.7.
if [ "$qt" = 4 ] && [ -n "${old_prefix:-}" ] && [ -f "$dll" ]; then
    old=build/win-before-gcc47
    old_status=0
    runtime=$(./scripts/build-runtime-mingw-before-gcc47.sh | tail -1)
    suite win-before-gcc47 -DMF_QT4_PREFIX="$old_prefix" -DMF_MINGW_BEFORE_GCC47_RUNTIME="$runtime" \
        -DMF_WIN_DLL="$dll" || old_status=1
    # Every copy the programs load is the tested file, byte for byte.
    want=$(sha256sum "$dll" | cut -c1-64)
    while IFS= read -r copy; do
        if [ "$(sha256sum "$copy" | cut -c1-64)" != "$want" ]; then
            echo "test-windows: $copy is not $dll" >&2
            old_status=1
        fi
    done < <(find "$old" -name MacroFunction.dll)
    [ "$old_status" = 0 ] || status=1
    lines+=("test-windows: tested $(file_line "$dll") in $old, Qt $qt from $old_prefix (MinGW before GCC 4.7): $([ "$old_status" = 0 ] && echo passed || echo FAILED)")
elif [ "$qt" = 4 ]; then
    lines+=("test-windows: not tested under the MinGW conventions before GCC 4.7: no such Qt 4.8 in ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction} (MF_WIN_ABI=before-gcc47 MF_QT4_SOURCE=<Qt 4.8 sources> scripts/build-qt4-mingw.sh)")
fi
# mfcheck.exe from the unpacked bundle, as an integrator runs it beside each
# convention's Qt and on a stand-in DLL with a fault (check-mfcheck-windows.sh),
# built in build/win-host as demo-windows.sh builds the bundle.
if [ "$qt" = 4 ]; then
    check_status=0
    cmake --preset win-host --no-warn-unused-cli -DMF_QT4_PREFIX="$qt4_prefix" >/dev/null &&
        cmake --build --preset win-host -j "$MF_JOBS" >/dev/null &&
        cmake --build --preset win-host -j "$MF_JOBS" --target mfcheck_fault >/dev/null &&
        (cd build/win-host && rm -f MacroFunction-*-win32*.zip && cpack >/dev/null) || check_status=1
    # The serial group's ports of the older conventions, beside their Qt.
    old_port=
    if [ "$check_status" = 0 ] && [ -n "${old_prefix:-}" ]; then
        runtime=${runtime:-$(./scripts/build-runtime-mingw-before-gcc47.sh | tail -1)}
        cmake --preset win-host-before-gcc47 --no-warn-unused-cli -DMF_QT4_PREFIX="$old_prefix" \
            -DMF_MINGW_BEFORE_GCC47_RUNTIME="$runtime" \
            -DMF_WIN_DLL="$PWD/build/win-host/src/MacroFunction.dll" >/dev/null &&
            cmake --build --preset win-host-before-gcc47 -j "$MF_JOBS" --target mfcheck_port >/dev/null &&
            old_port=$PWD/build/win-host-before-gcc47/tools/mfcheck/mfcheck_port_before_gcc47.dll ||
            check_status=1
    fi
    unpacked=$(mktemp -d)
    if [ "$check_status" = 0 ]; then
        (cd "$unpacked" && cmake -E tar xf "$OLDPWD"/build/win-host/MacroFunction-*-win32.zip)
        MFCHECK_FAULT_LIBRARY=$PWD/build/win-host/tools/mfcheck/mfcheck_fault.dll \
            MFCHECK_OLD_PORT_LIBRARY=$old_port ./scripts/check-mfcheck-windows.sh "$(ls -d "$unpacked"/MacroFunction-*-win32)" \
            ${old_prefix:+"$old_prefix"} || check_status=1
    fi
    rm -rf "$unpacked"
    [ "$check_status" = 0 ] || status=1
    lines+=("test-windows: the bundle's mfcheck.exe (build/win-host): $([ "$check_status" = 0 ] && echo passed || echo FAILED)")
fi
printf '%s\n' "${lines[@]}"
exit $status
