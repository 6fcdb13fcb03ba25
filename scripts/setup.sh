#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing
# (scripts/lib/packages.sh says how it becomes root).
set -euo pipefail
. "$(dirname "$0")/lib/packages.sh"

install_missing \
    build-essential cmake ninja-build git pkg-config file binutils jq \
    qt6-base-dev qtbase5-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libmodbus-dev \
    python3-sphinx \
    clang libclang-rt-14-dev
