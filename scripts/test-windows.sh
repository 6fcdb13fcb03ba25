#!/usr/bin/env bash
# The 32-bit Windows DLL: cross-builds MacroFunction.dll and its test suite
# with MinGW against Qt 4.8 in build/win, and runs the suite under Wine,
# headless. Installs what is missing first (as root or through sudo): the
# MinGW compilers, GoogleTest's sources and Wine. Qt 4.8 for the target is
# built once per machine into a cache outside the work tree by
# scripts/build-qt4-mingw.sh, from the sources MF_QT4_SOURCE names; without
# that build or a source the DLL is not built and the script says so.
#
#   MF_WIN_QT=5   the Qt 5.15 DLL instead, in build/win-qt5 (Qt 5 for the
#                 target is built from Debian's sources by build-qt-mingw.sh)
#   MF_WIN_ABI=before-gcc4.7
#                 the Qt 4 DLL for hosts built with MinGW before GCC 4.7, in
#                 build/win-before-gcc47: the DLL, GoogleTest and the test
#                 programs with those conventions and their C++ runtime,
#                 against a Qt 4.8 built the same way
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=
[ "$(id -u)" = 0 ] || SUDO=sudo
APT=($SUDO apt-get -o DPkg::Lock::Timeout=900)
qt=${MF_WIN_QT:-4}
abi=${MF_WIN_ABI:-gcc4.7-and-later}
export MF_WIN_ABI=$abi
case "$abi" in
    gcc4.7-and-later) toolchain=cmake/toolchain-mingw-i686.cmake build=build/win ;;
    before-gcc4.7) toolchain=cmake/toolchain-mingw-i686-before-gcc47.cmake build=build/win-before-gcc47 ;;
    *) echo "test-windows: MF_WIN_ABI is '$abi', not gcc4.7-and-later or before-gcc4.7" >&2; exit 2 ;;
esac
if [ "$abi" != gcc4.7-and-later ] && [ "$qt" != 4 ]; then
    echo "test-windows: MF_WIN_ABI=$abi is for Qt 4 only" >&2
    exit 2
fi

if [ "$qt" = 4 ]; then
    if ! qt_prefix=$(./scripts/build-qt4-mingw.sh 2>/tmp/mf-build-qt4.$$ | tail -1) || [ -z "$qt_prefix" ]; then
        grep -v '^build-qt4-mingw: no Qt' /tmp/mf-build-qt4.$$ >&2 || true
        rm -f /tmp/mf-build-qt4.$$
        echo "test-windows: the Qt 4 DLL ($abi) was not built: no Qt 4.8 for MinGW ($abi) in" \
             "${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}; build it once with" \
             "MF_WIN_ABI=$abi MF_QT4_SOURCE=<Qt 4.8 git directory, tree or archive> scripts/build-qt4-mingw.sh (README: The Windows DLL)"
        exit 0
    fi
    rm -f /tmp/mf-build-qt4.$$
    qt_args=(-DMF_QT4=ON -DMF_QT4_PREFIX="$qt_prefix" -DMF_WIN_ABI="$abi")
    if [ "$abi" = before-gcc4.7 ]; then
        qt_args+=(-DMF_MINGW_SYSV_RUNTIME="$(./scripts/build-runtime-mingw-sysv.sh | tail -1)")
    fi
fi

missing=()
for pkg in cmake ninja-build g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix \
           binutils-mingw-w64-i686 googletest; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -ne 0 ]; then
    "${APT[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${APT[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
fi

if [ "$qt" != 4 ]; then
    qt_prefix=$(./scripts/build-qt-mingw.sh | tail -1)
    build=build/win-qt5
    qt_args=(-DMF_QT_MINGW_PREFIX="$qt_prefix" -DMF_QT5=ON)
fi
./scripts/setup-wine.sh >/dev/null
. scripts/setup-wine.sh
mf_wine_env

jobs=${MF_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    "${qt_args[@]}" -DMF_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMF_WINE_PREFIX="$WINEPREFIX" \
    -DMF_BUILD_TOOLS=OFF -DMF_BUILD_BENCHMARKS=OFF -DMF_BUILD_FUZZERS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# One server for the whole run instead of one per program; it ends a minute
# after the last one.
wineserver -p60 </dev/null >/dev/null 2>&1 || true   # fails when one runs already
cd "$build"
# The round trips over the whole time range read the zone from Wine's
# registry a few hundred thousand times: they run after the rest, so that
# the timed cases do not share the machine with them.
slow='Stamps.RoundTrip|TimeThreads'
status=0
ctest --output-on-failure -j "$jobs" --timeout 900 -E "$slow" || status=1
ctest --output-on-failure -j "$jobs" --timeout 900 -R "$slow" || status=1
exit $status
