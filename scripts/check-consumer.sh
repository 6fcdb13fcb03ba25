#!/usr/bin/env bash
# check-consumer.sh <build dir>: installs that build into a scratch prefix
# and builds the tiny consumer project against it, with CMake and with
# pkg-config.
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S "$root/tests/consumer" -B "$prefix/consumer-build" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer-build" >/dev/null
LD_LIBRARY_PATH="$prefix/lib:$prefix/lib/$(gcc -print-multiarch)" "$prefix/consumer-build/consumer"

pc_dir=$(dirname "$(find "$prefix" -name macrofunction.pc | head -n 1)")
# The .pc file names the final prefix; point pkg-config at the scratch one.
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --define-variable=prefix="$prefix" \
    --cflags --libs macrofunction)
c++ -std=c++20 "$root/tests/consumer/main.cpp" $flags -o "$prefix/consumer-pc"
LD_LIBRARY_PATH="$(PKG_CONFIG_PATH="$pc_dir" pkg-config --define-variable=prefix="$prefix" \
    --variable=libdir macrofunction)" "$prefix/consumer-pc"
