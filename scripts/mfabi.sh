#!/usr/bin/env bash
# tools/mfabi for this machine, built on first use with its C++ compiler
# into a folder per version of its sources, and run on the arguments:
#   scripts/mfabi.sh <QtCore4.dll or its folder>
# exits 0 (MinGW GCC 4.7 and later), 1 (before GCC 4.7) or 2 (cannot tell, or
# a Qt core other than the QtCore4.dll the DLL imports).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
src=$top/src/serial/decoder
main=$top/tools/mfabi/main.cpp
# The project's version is part of the answer.
version=$(sed -n 's/^project(MacroFunction VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
sources=$(cat "$top/CMakeLists.txt" "$src"/*.cpp "$src"/*.h "$main" | sha256sum | cut -c1-16)
dir=${TMPDIR:-/tmp}/mfabi-$sources
if [ ! -x "$dir/mfabi" ]; then
    mkdir -p "$dir"
    c++ -std=c++20 -O2 -DMFABI_VERSION="\"$version\"" -I"$top/src" -o "$dir/mfabi.$$" "$src"/*.cpp \
        "$main"
    mv -f "$dir/mfabi.$$" "$dir/mfabi"
fi
exec "$dir/mfabi" "$@"
