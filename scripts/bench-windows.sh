#!/usr/bin/env bash
# bench-windows.sh [BENCHMARK_ARGS...]: cross-builds bench/ for 32-bit
# Windows (MinGW, the Qt 4.8 DLL's objects; MF_WIN_QT=5 for Qt 5) in
# build/win-bench and runs every bench_* program of that build under Wine,
# one after the other, each printing its own console table. Arguments go to
# every program, e.g. --benchmark_filter=MakeTime or --benchmark_min_time=0.2.
#
# Google Benchmark for the target is built once per machine from Debian's
# sources by scripts/build-benchmark-mingw.sh. The programs run under the
# zone BENCH_TZ (default America/New_York), in a Wine prefix of that zone's
# own (Wine rewrites a prefix's zone from the TZ of each program it starts),
# the same prefix the Windows suite's zone tests use.
#   BENCH_TIMEOUT  seconds after which a program that hangs is stopped (600)
# The builds are the presets win-bench and win-bench-qt5.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/lib/jobs.sh

qt=${MF_WIN_QT:-4}
if [ "$qt" = 4 ]; then
    if ! qt_prefix=$(./scripts/build-qt4-mingw.sh --query 2>/dev/null | tail -1) || [ -z "$qt_prefix" ]; then
        echo "bench-windows: no Qt 4.8 for MinGW in ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}" \
             "(README: The Windows DLL); MF_WIN_QT=5 takes Qt 5" >&2
        exit 2
    fi
    preset=win-bench
    qt_args=(-DMF_QT4_PREFIX="$qt_prefix")
else
    qt_prefix=$(./scripts/build-qt5-mingw.sh | tail -1)
    preset=win-bench-qt5
    qt_args=(-DMF_QT_MINGW_PREFIX="$qt_prefix")
fi
benchmark_prefix=$(./scripts/build-benchmark-mingw.sh | tail -1)

./scripts/setup-wine.sh >/dev/null
. scripts/lib/wine.sh
mf_wine_env

build=build/$preset
cmake --preset "$preset" "${qt_args[@]}" -Dbenchmark_DIR="$benchmark_prefix/lib/cmake/benchmark" >/dev/null
cmake --build --preset "$preset" -j "$MF_JOBS"

export TZ=${BENCH_TZ:-America/New_York}
zone=$(echo "${TZ%%,*}" | sed 's/[^A-Za-z0-9+-]/_/g')
export WINEPREFIX=$WINEPREFIX-$zone
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "bench-windows: creating Wine prefix $WINEPREFIX" >&2
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
if ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    wineserver -k || true
fi

programs=$(find "$root/$build/bench" -maxdepth 1 -type f -name 'bench_*.exe' | sort)
if [ -z "$programs" ]; then
    echo "bench-windows: no bench_*.exe in $build/bench" >&2
    exit 1
fi
failed=()
for program in $programs; do
    name=$(basename "$program" .exe)
    echo "== $name (Wine, TZ=$TZ)"
    # Output through a file: Wine's session services inherit the pipe and
    # outlive the program.
    log=$(mktemp)
    if timeout "${BENCH_TIMEOUT:-600}" wine "$program" "$@" </dev/null >"$log" 2>&1; then
        tr -d '\r' <"$log"
    else
        tr -d '\r' <"$log"
        failed+=("$name")
    fi
    rm -f "$log"
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
