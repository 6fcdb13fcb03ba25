#!/usr/bin/env bash
# The main job: installs what is missing, builds a Release build, and runs
# the reference host's demo: a macro that polls a simulated Modbus RTU meter
# on a pseudo-terminal and a Modbus TCP counter on 127.0.0.1, talks to a
# client of the host's own Ethernet server through the mailbox, and uses the
# clock. The exit status is the demo's: 0 only when every value checks.
# The build is the preset release.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/lib/jobs.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$MF_JOBS"

exec build/release/tools/mfhost/mfhost "$@"
