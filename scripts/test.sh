#!/usr/bin/env bash
# Every test: installs what is missing, then builds and runs the suite with
# Qt 6 and Qt 5, under AddressSanitizer with UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, the fuzzers for a short fixed
# time, a consumer project against the installed tree, the Windows DLL's
# suite (Qt 4.8, or Qt 5.15 where no Qt 4.8 build is at hand) and the
# Windows reference host's demo and bundle under Wine. Each Linux stage is
# the configure, build and test preset of its name (CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/lib/jobs.sh

failed=()

stage() { printf '\n==== %s\n' "$*"; }

# build_preset <preset>
build_preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$MF_JOBS"
}

# test_preset <preset>
test_preset() {
    build_preset "$1"
    ctest --preset "$1" -j "$MF_JOBS" || failed+=("build/$1")
}

stage "Qt 6"
test_preset qt6

stage "Qt 5"
test_preset qt5

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
test_preset asan

stage "ThreadSanitizer (threaded tests)"
test_preset tsan

stage "Fuzzers"
build_preset fuzz
./scripts/run-fuzzers.sh build/fuzz/fuzz 15 || failed+=(fuzzers)

stage "Consumer project against the installed tree"
./scripts/check-consumer.sh build/qt6 || failed+=(consumer)

stage "Debian package, unpacked into a scratch folder"
./scripts/check-package.sh build/package || failed+=(package)

# The Windows DLL against Qt 4.8 when its build is in the cache, its suite
# also under test programs of the MinGW conventions before GCC 4.7 where that
# Qt 4.8 is cached too; else against Qt 5.15, which build-qt5-mingw.sh builds
# from Debian's sources, so that the Windows code is tested on every machine.
# test-windows.sh's last lines name the DLL file it tested in each build.
if ./scripts/build-qt4-mingw.sh --query >/dev/null 2>&1; then
    stage "Windows DLL (Qt 4.8, both MinGW conventions) under Wine"
    MF_WIN_QT=4 ./scripts/test-windows.sh || failed+=(windows)
else
    stage "Windows DLL (Qt 5.15: no Qt 4.8 for MinGW on this machine) under Wine"
    MF_WIN_QT=5 ./scripts/test-windows.sh || failed+=(windows-qt5)
fi

# The reference host on Windows and the bundle it ships in are the Qt 4.8
# build's (the demo runs also with a host of the older MinGW conventions
# where that Qt is cached); without it the stage says so and is left out.
if qt4=$(./scripts/build-qt4-mingw.sh --query 2>/dev/null | tail -1) && [ -n "$qt4" ]; then
    stage "Windows reference host under Wine: the demo and the bundle"
    ./scripts/demo-windows.sh || failed+=(windows-host)
else
    stage "Windows reference host under Wine"
    echo "left out: no Qt 4.8 for MinGW (README: The Windows DLL)"
fi

if [ ${#failed[@]} -ne 0 ]; then
    printf '\nFAILED: %s\n' "${failed[*]}"
    exit 1
fi
printf '\nall stages passed\n'
