#!/usr/bin/env bash
# Cross-build Google Benchmark (from Debian's `benchmark` source package) for
# 32-bit Windows with the i686 MinGW posix-threads compilers, once per
# machine. Result: a cached prefix outside the work tree, printed as the last
# line; CMake finds it with -Dbenchmark_DIR=<prefix>/lib/cmake/benchmark.
#   MF_QT_MINGW_CACHE  cache directory (default /var/cache/macrofunction)
set -euo pipefail

CACHE=${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}
PREFIX=$CACHE/benchmark-mingw-i686
STAMP=$PREFIX/.macrofunction-benchmark-complete
log() { echo "build-benchmark-mingw: $*" >&2; }
. "$(dirname "$0")/lib/debian-source.sh"
. "$(dirname "$0")/lib/packages.sh"
. "$(dirname "$0")/lib/jobs.sh"

if [ -f "$STAMP" ]; then echo "$PREFIX"; exit 0; fi
run_as_root "$0" "$@"

install_missing cmake ninja-build "${MF_MINGW_PACKAGES[@]}" dpkg-dev

mkdir -p "$CACHE"
WORK=$(mktemp -d "$CACHE/benchmark-build.XXXXXX")

trap 'debian_source_cleanup; [ -f "$STAMP" ] && rm -rf "$WORK"' EXIT  # kept on failure, to look into
log "fetching the benchmark source package"
debian_source benchmark "$WORK" benchmark

SRC=$(ls -d "$WORK"/benchmark-*/ | head -1)
SRC=${SRC%/}
log "building $(basename "$SRC") -> $PREFIX"

# A toolchain of its own: the project's file also looks for Qt.
cat >"$WORK/toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
rm -rf "$PREFIX"
# No git tags in a source package: 0.0.0 makes the project take its own version.
cmake -S "$SRC" -B "$WORK/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DGIT_VERSION=0.0.0 -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_INSTALL_DOCS=OFF \
    >"$WORK/configure.log" 2>&1 || { tail -40 "$WORK/configure.log" >&2; exit 1; }
cmake --build "$WORK/build" -j "$MF_JOBS" >"$WORK/build.log" 2>&1 ||
    { grep -m20 -B3 -A5 'rror' "$WORK/build.log" >&2 || tail -40 "$WORK/build.log" >&2; exit 1; }
cmake --install "$WORK/build" >"$WORK/install.log" 2>&1 || { tail -40 "$WORK/install.log" >&2; exit 1; }
[ -f "$PREFIX/lib/cmake/benchmark/benchmarkConfig.cmake" ] || { log "no CMake package in $PREFIX"; exit 1; }
echo "$(basename "$SRC") ($(dpkg-parsechangelog -l "$SRC/debian/changelog" -S Version)) built $(date -u +%FT%TZ)" >"$STAMP"
echo "$PREFIX"
