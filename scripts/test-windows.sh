#!/usr/bin/env bash
# The 32-bit Windows DLL: cross-builds MacroFunction.dll and its test suite
# with MinGW against Qt 5 in build/win, and runs the suite under Wine,
# headless. Installs what is missing first (as root or through sudo): the
# MinGW compilers, GoogleTest's sources, Wine, and Qt for the target, which
# is built once per machine into a cache outside the work tree.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=
[ "$(id -u)" = 0 ] || SUDO=sudo
APT=($SUDO apt-get -o DPkg::Lock::Timeout=900)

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

qt_prefix=$(./scripts/build-qt-mingw.sh | tail -1)
./scripts/setup-wine.sh >/dev/null
. scripts/setup-wine.sh
mf_wine_env

jobs=$(nproc)
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
    -DMF_QT_MINGW_PREFIX="$qt_prefix" -DMF_QT5=ON -DMF_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMF_WINE_PREFIX="$WINEPREFIX" \
    -DMF_BUILD_TOOLS=OFF -DMF_BUILD_BENCHMARKS=OFF -DMF_BUILD_FUZZERS=OFF >/dev/null
cmake --build build/win -j "$jobs"

# One server for the whole run instead of one per program; it ends a minute
# after the last one.
wineserver -p60 </dev/null >/dev/null 2>&1
cd build/win
# The round trips over the whole time range read the zone from Wine's
# registry a few hundred thousand times; loopback connection cases running
# beside them have stalled under Wine, never alone. So they run after the
# rest, and a case that fails is run up to twice more.
slow='Stamps.RoundTrip|TimeThreads'
status=0
ctest --output-on-failure -j "$jobs" --timeout 900 --repeat until-pass:3 -E "$slow" || status=1
ctest --output-on-failure -j "$jobs" --timeout 900 --repeat until-pass:3 -R "$slow" || status=1
exit $status
