#!/usr/bin/env bash
# check-mfcheck-windows.sh <unpacked bundle folder> [Qt 4.8 prefix of the older convention]
# Runs the bundle's tools/mfcheck.exe under Wine, as an integrator runs it
# beside a host's Qt, and checks what it says:
#   - beside the bundle's own Qt (a host folder of MacroFunction.dll and
#     tools/'s DLLs) it passes in the Wine prefix's zone and in zones that
#     Wine's data and the zone database agree on (Europe/Berlin, Asia/Tokyo,
#     UTC), and names the conventions of GCC 4.7 and later;
#   - it names the DLL's version resource, the project's version;
#   - with --module naming a DLL of port classes built with the older
#     convention, it names that convention for their code and warns;
#   - beside the older-convention Qt, when given, it names that convention,
#     and with MFCHECK_OLD_PORT_LIBRARY naming mfcheck_port_before_gcc47.dll
#     its serial group passes through ports of that convention;
#   - with a host folder that lacks QtCore4.dll and another Qt on the search
#     path it warns that the DLL bound to a QtCore4.dll not the host's.
#   - in America/New_York and America/Sao_Paulo it fails, with differences
#     in 1970 to 1999 only: for a year before its first year-specific entry
#     (2000) Wine's data has no summer time, where the DLL takes the first
#     entry's rules as Windows documents them; from 2000 on, 1 January 2007
#     included, the two agree; one listed difference is checked in full.
#   - its serial group passes on COM2, a pseudo-terminal looped back;
#   - with MFCHECK_FAULT_LIBRARY naming the build's mfcheck_fault.dll (a
#     stand-in that forwards every export to the MacroFunction.dll beside
#     it, getting one thing wrong as MF_FAULT says): a GetTime one second
#     late at Berlin's first transition of 2010 fails the time group at that
#     instant, a writeEthernet that drops byte 1000 and a getFromCom that
#     drops byte 500 fail the client and serial groups at that offset.
# WINEPREFIX names the prefix (default: the demo's). Exit status 0 when all
# of it holds.
set -euo pipefail
top=$(realpath "$1")
old=${2:+$(realpath "$2")}
root=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "check-mfcheck-windows: $*" >&2; }
. "$root/scripts/lib/wine.sh"
mf_wine_env
# A server of the script's own that writes nowhere: the serial group opens a
# pseudo-terminal in it, and its hang-up at the end makes a server print its
# objects to whatever output it was started with.
start_server() { wineserver -p60 </dev/null >/dev/null 2>&1 || true; }   # fails when one runs already
start_server
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# check <label> <expected status> <lines the report must hold> <env...> -- <args...>
check() {
    local label=$1 want=$2 pattern=$3 status=0 line held=1
    shift 3
    local env=()
    while [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    rm -f "$scratch/report.txt"
    env "${env[@]}" timeout 120 wine "${mfcheck_exe:-$top/tools/mfcheck.exe}" --report "$(winepath -w "$scratch/report.txt")" \
        "$@" </dev/null >"$scratch/out.txt" 2>&1 || status=$?
    if [ -f "$scratch/report.txt" ]; then
        tr -d '\r' <"$scratch/report.txt" >"$scratch/report.unix"
    else
        tr -d '\r' <"$scratch/out.txt" >"$scratch/report.unix"
    fi
    while IFS= read -r line; do
        grep -qF -- "$line" "$scratch/report.unix" || held=0
    done <<<"$pattern"
    if [ "$status" = "$want" ] && [ "$held" = 1 ]; then
        say "$label: $(tail -n 1 "$scratch/report.unix")"
    else
        say "$label: FAILED (exit status $status, wanted $want and '$pattern')"
        cat "$scratch/report.unix" "$scratch/out.txt" >&2
        failed=1
    fi
}

host=$scratch/host
mkdir -p "$host"
cp "$top/bin/MacroFunction.dll" "$top"/tools/*.dll "$host/"
whost=$(winepath -w "$host")
new="host's conventions: MinGW GCC 4.7 and later"
check "the prefix's zone" 0 "$new" -u TZ -- --host-dir "$whost"
for zone in Europe/Berlin Asia/Tokyo UTC; do
    check "$zone" 0 "mfcheck: PASSED" TZ="$zone" -- --host-dir "$whost" --groups library,time
done
for zone in America/New_York America/Sao_Paulo; do
    check "$zone" 1 "differences by year: 1970: " TZ="$zone" -- --host-dir "$whost" --groups time
    if grep "differences by year" "$scratch/report.unix" | grep -Eq '(20[0-9][0-9]|2100): '; then
        say "$zone: FAILED, a difference from 2000 on: $(grep 'differences by year' "$scratch/report.unix")"
        failed=1
    fi
done
# One of Sao Paulo's differences in full: 1 March 1970, before the first
# year-specific entry, in the summer time of that entry's rules (the DLL)
# against Wine's standard time.
if ! grep -A2 -F "time: GetTime(5108400), 1970-03-01 03:00:00 UTC" "$scratch/report.unix" |
    grep -qF "library: 1970-03-01 01:00:00; system: 1970-03-01 00:00:00"; then
    say "America/Sao_Paulo: FAILED, its list lacks GetTime(5108400) with both answers"
    failed=1
fi
version=$(sed -n 's/^project(MacroFunction VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
check "the version resource" 0 "version: $version.0" -u TZ -- --host-dir "$whost" --groups library
check "bad options" 2 "unknown option" -u TZ -- --frobnicate
# A host DLL of port classes built with the older convention, beside the
# bundle's Qt.
i686-w64-mingw32-g++-posix -shared -O2 -mabi=sysv -mno-ms-bitfields -static \
    -o "$host/ports.dll" "$root/tests/serial/decoder/port_like.cpp"
check "a port DLL of the other convention" 0 \
    "port code in $whost\\ports.dll: Win_QextSerialPort::bytesAvailable(): MinGW GCC 3.4 to 4.6
WARNING: Win_QextSerialPort::bytesAvailable() in $whost\\ports.dll takes this the other way" \
    -u TZ -- --host-dir "$whost" --groups library --module "$whost\\ports.dll"

# The serial group on COM2, which Wine maps to a link of ours to a
# pseudo-terminal whose far end sends back every byte (a loop-back plug).
# Wine reads its ports when its server starts.
link=$WINEPREFIX/mfcheck-com2
if ! grep -qF "\"COM2\"=\"$link\"" "$WINEPREFIX/system.reg" 2>/dev/null; then
    wine reg add 'HKLM\Software\Wine\Ports' /v COM2 /d "$link" /f >/dev/null 2>&1
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    start_server
fi
python3 -c '
import os, pty, sys, tty
master, slave = pty.openpty()
tty.setraw(slave)
if os.path.lexists(sys.argv[1]):
    os.unlink(sys.argv[1])
os.symlink(os.ttyname(slave), sys.argv[1])
print(flush=True)
while True:
    os.write(master, os.read(master, 4096))
' "$link" >"$scratch/loop.out" 2>&1 &
loop_pid=$!
trap 'kill "$loop_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/loop.out" ] && break; sleep 0.1; done
check "the serial group on COM2, looped back" 0 "getFromCom 1000 of 1000 bytes
comClear with 100 bytes waiting, then comByteAvailable 0" \
    -u TZ -- --host-dir "$whost" --groups serial --com COM2,9600,8N1

if [ -n "${MFCHECK_FAULT_LIBRARY:-}" ]; then
    cp "$MFCHECK_FAULT_LIBRARY" "$host/mfcheck_fault.dll"
    fault="$whost\\mfcheck_fault.dll"
    check "GetTime one second late" 1 "mfcheck: FAILED in time: 1 difference
  time: GetTime(1269738000), 2010-03-28 01:00:00 UTC
      library: 2010-03-28 01:59:59; system: 2010-03-28 03:00:00
exports: 41 of 41 found in the file" \
        MF_FAULT=time TZ=Europe/Berlin -- --host-dir "$whost" --library "$fault" --groups library,time
    check "writeEthernet drops a byte" 1 "mfcheck: FAILED in client:
  client: the 64 KiB echo, byte offset 1000
exports: 41 of 41 found in the file" \
        -u TZ MF_FAULT=tcp -- --host-dir "$whost" --library "$fault" --groups library,client
    check "getFromCom drops a byte" 1 "mfcheck: FAILED in serial:
  serial: getFromCom, byte offset 500" \
        -u TZ MF_FAULT=serial -- --host-dir "$whost" --library "$fault" --groups serial \
        --com COM2,9600,8N1
fi

if [ -n "$old" ]; then
    old_host=$scratch/old-host
    mkdir -p "$old_host"
    cp "$top/bin/MacroFunction.dll" "$old/lib/QtCore4.dll" "$old/lib/QtNetwork4.dll" "$old_host/"
    mf_mingw_runtime_dlls | grep -v 'libstdc++' | xargs cp -t "$old_host/"
    check "beside the older convention's Qt" 0 \
        "host's conventions: MinGW GCC 3.4 to 4.6" -u TZ -- --host-dir "$(winepath -w "$old_host")" \
        --groups library,time
    # The serial group there, with the port DLL of that convention beside
    # mfcheck.exe (built in build/win-host-before-gcc47).
    if [ -n "${MFCHECK_OLD_PORT_LIBRARY:-}" ]; then
        old_tools=$scratch/old-tools
        mkdir -p "$old_tools"
        cp "$top/tools/mfcheck.exe" "$MFCHECK_OLD_PORT_LIBRARY" "$old_tools/"
        mfcheck_exe=$old_tools/mfcheck.exe check "the serial group beside the older convention's Qt" 0 \
            "host's conventions: MinGW GCC 3.4 to 4.6
getFromCom 1000 of 1000 bytes
comClear with 100 bytes waiting, then comByteAvailable 0" \
            -u TZ -- --host-dir "$(winepath -w "$old_host")" --groups library,serial \
            --com COM2,9600,8N1
    fi
    # Only the DLL in the host's folder: its QtCore4.dll comes from PATH.
    bare=$scratch/bare-host
    mkdir -p "$bare"
    cp "$top/bin/MacroFunction.dll" "$bare/"
    check "a QtCore4.dll from PATH" 0 "WARNING: the QtCore4.dll the library bound to is not the host folder's" \
        -u TZ WINEPATH="$(winepath -w "$old_host")" -- --host-dir "$(winepath -w "$bare")" --groups library
    # A host that loads a second Qt core of its own (here the older Qt under
    # the debug name) before the DLL.
    mkdir -p "$scratch/second-core"
    cp "$old/lib/QtCore4.dll" "$scratch/second-core/QtCored4.dll"
    mf_mingw_runtime_dlls | grep -v 'libstdc++' | xargs cp -t "$scratch/second-core/"
    check "a second Qt core" 0 "WARNING: a second Qt core is loaded" -u TZ -- --host-dir "$whost" \
        --load "$(winepath -w "$scratch/second-core/QtCored4.dll")" --groups library
fi

[ "$failed" = 0 ] && say "every check passed" || say "FAILED"
exit "$failed"
