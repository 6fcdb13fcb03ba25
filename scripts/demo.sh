#!/usr/bin/env bash
# The main job: installs what is missing, builds, and calls a few exports
# through mfcall, which loads the library as a host does.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMF_BUILD_TESTS=OFF -DMF_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release

mfcall=build/release/tools/mfcall/mfcall
"$mfcall" SWAPB 0x1234 + SWAPW 0x12345678 + HIWord -1 + LOWord -1 \
    + GETBIT -32767 16 + SETBIT -1 0 0 + INVBIT 65536 16
