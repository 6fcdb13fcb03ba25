#!/usr/bin/env bash
# The main job: installs what is missing, builds a Release build, and runs
# the reference host's demo: a macro that polls a simulated Modbus RTU meter
# on a pseudo-terminal and a Modbus TCP counter on 127.0.0.1, talks to a
# client of the host's own Ethernet server through the mailbox, and uses the
# clock. The exit status is the demo's: 0 only when every value checks.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMF_BUILD_TESTS=OFF -DMF_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release

exec build/release/tools/mfhost/mfhost "$@"
