#!/usr/bin/env bash
# The reference host on Windows, under Wine: builds mfhost.exe and the Qt 4
# MacroFunction.dll (build/win-host) with the Windows bundle (cpack's .zip),
# checks the bundle as an integrator uses it (check-windows-bundle.sh), and
# builds the demo's devices for Linux (mfhost-demo-peers, build/release),
# then runs the demo's exchange with mfhost.exe from the unpacked bundle:
# mfhost.exe polls the libmodbus RTU meter on COM1, which Wine maps to a
# pseudo-terminal whose master side the meter serves, and the Modbus TCP
# counter on 127.0.0.1, and answers the client of its Ethernet server
# through the mailbox. The exit status is 0 only when every check passes,
# mfhost.exe's and the client's own.
#
# Where the Qt 4.8 built with the MinGW conventions before GCC 4.7 is in the
# cache too, the demo runs a second time with an mfhost.exe and a Qt of those
# conventions (build/win-host-before-gcc47) loading the same bundle's DLL.
# Last, the bundle's mfcheck.exe runs beside each convention's Qt, and on a
# stand-in DLL that gets one thing wrong (check-mfcheck-windows.sh).
#
# Qt 4.8 for MinGW comes from the cache that scripts/build-qt4-mingw.sh
# fills (MF_QT4_SOURCE names the sources the first time). The Wine prefix is
# one of the demo's own: MF_DEMO_WINEPREFIX, by default
# ${XDG_CACHE_HOME:-$HOME/.cache}/macrofunction-wine32-demo.
# The builds are the presets release, win-host and win-host-before-gcc47.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
. scripts/lib/jobs.sh
root=$PWD
./scripts/setup.sh >/dev/null

say() { echo "demo-windows: $*" >&2; }

host=build/win-host
old_host=build/win-host-before-gcc47

install_missing "${MF_MINGW_PACKAGES[@]}"

if ! qt4=$(MF_WIN_ABI= ./scripts/build-qt4-mingw.sh --query 2>/dev/null | tail -1) ||
    [ -z "$qt4" ]; then
    say "no Qt 4.8 for MinGW in ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}; build it" \
        "once with MF_QT4_SOURCE=<Qt 4.8 sources> scripts/build-qt4-mingw.sh"
    exit 3
fi
old_qt4=$(MF_WIN_ABI=before-gcc47 ./scripts/build-qt4-mingw.sh --query 2>/dev/null | tail -1) ||
    old_qt4=

cmake --preset release >/dev/null
cmake --build --preset release -j "$MF_JOBS" --target mfhost-demo-peers mfrecord mfhost-record-check >/dev/null
cmake --preset win-host --no-warn-unused-cli -DMF_QT4_PREFIX="$qt4" >/dev/null
cmake --build --preset win-host -j "$MF_JOBS" >/dev/null

# The Windows bundle, unpacked as a Windows user has it: mfhost.exe runs from
# its tools folder with nothing but what the bundle holds; hosts built from
# the bundle alone link and load the DLL (check-windows-bundle.sh).
(cd "$host" && rm -f MacroFunction-*-win32*.zip && cpack >/dev/null)
bundle=$(ls "$host"/MacroFunction-*-win32.zip)
./scripts/check-windows-bundle.sh "$bundle"
rm -rf "$host"/bundle
mkdir -p "$host"/bundle
(cd "$host"/bundle && cmake -E tar xf "$root/$bundle")
top=$(ls -d "$host"/bundle/MacroFunction-*-win32)
say "bundle $bundle:"
(cd "$top" && find . -type f | sed 's|^\./|  |' | sort) >&2
. scripts/lib/wine.sh

export WINEPREFIX=${MF_DEMO_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/macrofunction-wine32-demo}
./scripts/setup-wine.sh >/dev/null   # the prefix, with the null display driver
mf_wine_env
# Wine maps COM1 to the device the registry names, when its server starts;
# the value names a link of ours, which each run points at its own
# pseudo-terminal.
link=$WINEPREFIX/mfhost-com1
if ! grep -qF "\"COM1\"=\"$link\"" "$WINEPREFIX/system.reg" 2>/dev/null; then
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$link" /f >/dev/null 2>&1
fi
wineserver -k 2>/dev/null || true
wineserver -w

log=$(mktemp)
peers_pid=
cleanup() {
    if [ -n "$peers_pid" ] && kill -0 "$peers_pid" 2>/dev/null; then
        kill "$peers_pid" 2>/dev/null || true
    fi
    rm -f "$log"
}
trap cleanup EXIT

# demo <folder of mfhost.exe>: the demo's exchange with the devices, once;
# fails unless every check passes, mfhost.exe's and the client's own.
demo() {
    local run=$1

    # The devices run until their standard input ends; the meter holds the
    # pseudo-terminal's slave side open all along, so its master never hangs up.
    coproc PEERS { exec "$root/build/release/tools/mfhost/mfhost-demo-peers" --connect-wait 120; }
    peers_pid=$PEERS_PID
    # Copies of the coprocess's pipes that bash leaves open when it ends.
    exec {from_peers}<&"${PEERS[0]}" {to_peers}>&"${PEERS[1]}"
    exec {PEERS[0]}<&- {PEERS[1]}>&-
    local serial= tcp= server= key value host_status=0 peers_status=0
    while read -r key value <&"$from_peers"; do
        case $key in
            serial) serial=$value ;;
            modbus-tcp) tcp=$value ;;
            server-port) server=$value ;;
            ready) break ;;
        esac
    done
    if [ -z "$serial" ] || [ -z "$tcp" ] || [ -z "$server" ]; then
        say "the demo's devices did not start"
        return 3
    fi
    ln -sfn "$serial" "$link"
    say "COM1 is $serial (through $link); Modbus TCP on $tcp; the Ethernet server on port $server"

    # A Linux zone name in TZ misleads the C runtime under Wine: the zone comes
    # from the prefix. The output goes through a file, and the devices' pipes
    # stay out, so that no Wine service that outlives the program holds a pipe
    # of ours.
    # Only a hang reaches the time limit.
    (exec {to_peers}>&- {from_peers}<&- && cd "$run" &&
        env -u TZ timeout 300 wine mfhost.exe --port0 COM1,9600,8N1 --modbus-tcp "$tcp" \
            --server-port "$server" --demo-devices) </dev/null >"$log" 2>&1 || host_status=$?
    tr -d '\r' <"$log"
    if [ "$host_status" -eq 124 ]; then
        say "mfhost.exe did not end within 300 s"
        wineserver -k 2>/dev/null || true
    fi
    # The pseudo-terminal's master closes only after Wine's server has gone:
    # closed before, the server sees the line hang up under its open port.
    wineserver -w
    exec {to_peers}>&-
    cat <&"$from_peers"
    wait "$peers_pid" || peers_status=$?
    peers_pid=
    if [ "$host_status" -eq 0 ] && [ "$peers_status" -eq 0 ]; then
        return 0
    fi
    say "FAILED (mfhost.exe exit status $host_status, the devices' $peers_status)"
    return 1
}

# recorded_demo <folder of mfhost.exe> <conventions>: the demo again from a
# copy of that folder with the bundle's recorder put in as an integrator does
# (the DLL renamed MacroFunction-real.dll beside it); the record's header
# names the host's Qt conventions, it holds every call of mfhost.exe's
# transcript in order with the same arguments and results, and its Modbus
# RTU exchange reads back with its CRCs checked.
recorded_demo() {
    local run=$1-recorded conventions=$2 exchanges
    rm -rf "$run"
    cp -r "$1" "$run"
    cp "$top/bin/MacroFunction.dll" "$run/MacroFunction-real.dll"
    cp "$top/recorder/MacroFunction.dll" "$run/MacroFunction.dll"
    demo "$run" || return 1
    grep -F "# host's Qt conventions: $conventions (" "$run/MacroFunction-record.txt" >&2 ||
        { say "the record's header does not name the conventions $conventions"; return 1; }
    tr -d '\r' <"$log" >"$run/transcript.txt"
    "$root/build/release/tools/mfhost/mfhost-record-check" "$run/transcript.txt" "$run/MacroFunction-record.txt" ||
        { say "the record differs from mfhost.exe's transcript"; return 1; }
    exchanges=$("$root/build/release/tools/mfrecord/mfrecord" --exchanges "$run/MacroFunction-record.txt") ||
        { echo "$exchanges"; say "the record's exchanges do not check"; return 1; }
    echo "$exchanges"
    grep -q "request 8 bytes 01 03 00 00 00 02 C4 0B (CRC ok)" <<<"$exchanges" ||
        { say "the record lacks the demo's Modbus RTU request"; return 1; }
}

# mfabi_line <folder>: the bundle's own diagnostic on the Qt in that folder
# (its exit status names the conventions: 0 and 1 are both served).
mfabi_line() {
    (cd "$1" && env -u TZ wine "$root/$top/tools/mfabi.exe" QtCore4.dll) </dev/null 2>/dev/null |
        tr -d '\r' >&2 || true
}
mfabi_line "$top/tools"

status=0
echo "== mfhost.exe from the bundle, Qt 4.8 of MinGW GCC 4.7 and later"
demo "$top/tools" || status=1
results=("demo-windows: the bundle's mfhost.exe (MinGW GCC 4.7 and later) with its bin/MacroFunction.dll: $([ "$status" = 0 ] && echo passed || echo FAILED)")
echo
echo "== the same with the bundle's recorder in place of the DLL"
rec_status=0
recorded_demo "$top/tools" "MinGW GCC 4.7 and later" || rec_status=1
[ "$rec_status" = 0 ] || status=1
results+=("demo-windows: the same through the bundle's recorder/MacroFunction.dll: $([ "$rec_status" = 0 ] && echo passed || echo FAILED)")

# A host of the older conventions: its own mfhost.exe and Qt in tools/,
# loading the same bundle's bin/MacroFunction.dll.
if [ -n "$old_qt4" ]; then
    runtime=$(./scripts/build-runtime-mingw-before-gcc47.sh | tail -1)
    cmake --preset win-host-before-gcc47 --no-warn-unused-cli -DMF_QT4_PREFIX="$old_qt4" \
        -DMF_MINGW_BEFORE_GCC47_RUNTIME="$runtime" -DMF_WIN_DLL="$root/$host/src/MacroFunction.dll" >/dev/null
    cmake --build --preset win-host-before-gcc47 -j "$MF_JOBS" --target mfhost mfcheck_port >/dev/null
    old_top=$old_host/bundle/$(basename "$top")
    rm -rf "$old_host/bundle"
    mkdir -p "$old_top/tools"
    cp -r "$top/bin" "$old_top/"
    cp "$old_host/tools/mfhost/mfhost.exe" "$old_qt4/lib/QtCore4.dll" "$old_qt4/lib/QtNetwork4.dll" \
        "$old_top/tools/"
    mf_mingw_runtime_dlls | grep -v 'libstdc++' | xargs cp -t "$old_top/tools/"
    mfabi_line "$old_top/tools"
    old_status=0
    echo
    echo "== mfhost.exe and Qt 4.8 of MinGW before GCC 4.7, the bundle's bin/MacroFunction.dll"
    demo "$old_top/tools" || old_status=1
    [ "$old_status" = 0 ] || status=1
    results+=("demo-windows: mfhost.exe of MinGW before GCC 4.7 with the bundle's bin/MacroFunction.dll: $([ "$old_status" = 0 ] && echo passed || echo FAILED)")
    echo
    echo "== the same with the bundle's recorder in place of the DLL"
    old_rec_status=0
    recorded_demo "$old_top/tools" "MinGW GCC 3.4 to 4.6" || old_rec_status=1
    [ "$old_rec_status" = 0 ] || status=1
    results+=("demo-windows: the same through the bundle's recorder/MacroFunction.dll: $([ "$old_rec_status" = 0 ] && echo passed || echo FAILED)")
else
    results+=("demo-windows: no host of MinGW before GCC 4.7: no such Qt 4.8 in ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}")
fi

echo
echo "== mfcheck.exe from the bundle, beside each convention's Qt, and on a stand-in with a fault"
cmake --build --preset win-host -j "$MF_JOBS" --target mfcheck_fault >/dev/null
old_port=$root/$old_host/tools/mfcheck/mfcheck_port_before_gcc47.dll
[ -n "$old_qt4" ] && [ -f "$old_port" ] || old_port=
if MFCHECK_FAULT_LIBRARY=$root/$host/tools/mfcheck/mfcheck_fault.dll MFCHECK_OLD_PORT_LIBRARY=$old_port \
    ./scripts/check-mfcheck-windows.sh "$top" ${old_qt4:+"$old_qt4"}; then
    results+=("demo-windows: the bundle's mfcheck.exe: passed")
else
    status=1
    results+=("demo-windows: the bundle's mfcheck.exe: FAILED")
fi

echo
printf '%s\n' "${results[@]}"
if [ "$status" = 0 ]; then
    echo "demo-windows: every check passed, mfhost.exe's and its Ethernet client's"
    exit 0
fi
echo "demo-windows: FAILED"
exit 1
