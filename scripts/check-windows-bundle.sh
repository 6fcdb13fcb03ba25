#!/usr/bin/env bash
# check-windows-bundle.sh <bundle .zip>: unpacks the Windows bundle into a
# scratch folder and builds hosts from it alone, as an integrator does, with
# the i686 MinGW compilers:
#   - a C++ host through the CMake package, found with CMAKE_PREFIX_PATH by a
#     cross toolchain that searches packages under its root paths only, in
#     C++98 and C++11; and through MacroFunction_DIR alone
#   - C++98, C++11 and C99 hosts through pkg-config (PKG_CONFIG_LIBDIR or
#     PKG_CONFIG_PATH at the bundle; the .pc file is not edited)
# then checks the layout and the CMake package's contents, and runs the
# hosts under Wine when it is installed. Exit status 0 when all of it holds.
set -euo pipefail
zip=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
consumer=$root/tests/bundle_consumer
say() { echo "check-windows-bundle: $*" >&2; }
fail() { say "$*"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$zip")
bundle=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d)
[ -n "$bundle" ] || fail "$zip holds no folder"

# What a host's folder takes is bin/ alone.
[ "$(ls "$bundle/bin")" = MacroFunction.dll ] ||
    fail "bin/ holds more than MacroFunction.dll: $(ls "$bundle/bin" | tr '\n' ' ')"
for file in include/MacroFunction.h include/QextSerialPort.h lib/libMacroFunction.dll.a \
            lib/MacroFunction.def lib/pkgconfig/macrofunction.pc tools/mfhost.exe tools/mfabi.exe tools/mfcheck.exe tools/mfrecord.exe \
            README-Windows.txt licenses/gcc-runtime-GPL-3.txt licenses/gcc-runtime-copyright.txt \
            licenses/winpthreads-copyright.txt doc/html/index.html; do
    [ -f "$bundle/$file" ] || fail "the bundle lacks $file"
done
ls "$bundle"/licenses/Qt-* >/dev/null 2>&1 || fail "the bundle lacks Qt's licence"
# The call recorder: a DLL under the library's name with its export table,
# importing the real DLL under its new name.
[ "$(ls "$bundle/recorder")" = MacroFunction.dll ] ||
    fail "recorder/ holds more or less than MacroFunction.dll: $(ls "$bundle/recorder" | tr '\n' ' ')"
objdump=${MF_OBJDUMP:-i686-w64-mingw32-objdump}
recorder_dump=$("$objdump" -p "$bundle/recorder/MacroFunction.dll")
grep -q "DLL Name: MacroFunction-real.dll" <<<"$recorder_dump" || fail "recorder/MacroFunction.dll does not import MacroFunction-real.dll"
listed=$(sed -n 's/^[0-9][0-9]* *\([^ ]*\).*/\1/p' "$root/src/frame/exports.txt" | paste -sd,)
cmake -DOBJDUMP="$objdump" -DDLL="$bundle/recorder/MacroFunction.dll" -DEXPORTED_NAMES="$listed" \
    -P "$root/tests/frame/check_dll_exports.cmake" >/dev/null 2>&1 ||
    fail "recorder/MacroFunction.dll's export table is not the list's"
cmake -DOBJDUMP="$objdump" -DIMAGE="$bundle/recorder/MacroFunction.dll" \
    -P "$root/tests/frame/check_windows_xp.cmake" >/dev/null 2>&1 ||
    fail "recorder/MacroFunction.dll imports what Windows XP lacks"
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$bundle/licenses/gcc-runtime-copyright.txt" ||
    fail "the GCC runtime's copyright file lacks its exception"
if grep -rq "Qt::\|Qt[456]::" "$bundle/lib/cmake"; then
    fail "the CMake package names Qt targets: $(grep -rl 'Qt::\|Qt[456]::' "$bundle/lib/cmake")"
fi
if grep -rq "$root\|/var/cache" "$bundle/lib/cmake" "$bundle/lib/pkgconfig"; then
    fail "the CMake package or the .pc file names a path of the build machine"
fi

toolchain=$consumer/toolchain.cmake
out=$scratch/out
mkdir -p "$out"
# cmake_host <label> <cmake args...>
cmake_host() {
    local label=$1
    shift
    cmake -S "$consumer" -B "$scratch/build-$label" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        "$@" >"$scratch/$label.log" 2>&1 || { cat "$scratch/$label.log" >&2; fail "$label: configure failed"; }
    cmake --build "$scratch/build-$label" >>"$scratch/$label.log" 2>&1 ||
        { cat "$scratch/$label.log" >&2; fail "$label: build failed"; }
    cp "$scratch/build-$label/bundle_consumer.exe" "$out/cmake-$label.exe"
    say "$label: built"
}
cmake_host prefix-path-cxx98 -DCMAKE_PREFIX_PATH="$bundle" -DMF_BUNDLE_AS_ROOT=ON \
    -DCMAKE_CXX_STANDARD=98
cmake_host prefix-path-cxx11 -DCMAKE_PREFIX_PATH="$bundle" -DMF_BUNDLE_AS_ROOT=ON \
    -DCMAKE_CXX_STANDARD=11 -DCMAKE_CXX_EXTENSIONS=OFF
cmake_host package-dir -DMacroFunction_DIR="$bundle/lib/cmake/MacroFunction" \
    -DCMAKE_CXX_STANDARD=11

# pkg_host <label> <compiler> <std> <source> <pkg-config environment...>
pkg_host() {
    local label=$1 compiler=$2 std=$3 source=$4
    shift 4
    local flags
    flags=$(env "$@" pkg-config --cflags --libs macrofunction) || fail "$label: pkg-config failed"
    # shellcheck disable=SC2086 # the flags are words
    "$compiler" -std="$std" -Wall -Wextra -Werror "$source" $flags -o "$out/pc-$label.exe" ||
        fail "$label: build failed with $flags"
    say "$label: built with $flags"
}
pkg_host cxx98 i686-w64-mingw32-g++-posix gnu++98 "$consumer/host.cpp" \
    PKG_CONFIG_LIBDIR="$bundle/lib/pkgconfig"
pkg_host cxx11 i686-w64-mingw32-g++-posix c++11 "$consumer/host.cpp" \
    PKG_CONFIG_PATH="$bundle/lib/pkgconfig"
pkg_host c99 i686-w64-mingw32-gcc-posix c99 "$consumer/host.c" \
    PKG_CONFIG_LIBDIR="$bundle/lib/pkgconfig"

if ! command -v wine >/dev/null; then
    say "built every host; Wine is not installed, so none ran"
    exit 0
fi
# The hosts run beside the DLL, with tools/' Qt and runtime DLLs standing in
# for a host's own.
cp "$bundle"/bin/MacroFunction.dll "$bundle"/tools/*.dll "$out"/
. "$root/scripts/lib/wine.sh"
mf_wine_env
status=0
for exe in "$out"/*.exe; do
    say "running $(basename "$exe")"
    (cd "$out" && env -u TZ timeout 120 wine "$(basename "$exe")") </dev/null 2>&1 | tr -d '\r' ||
        { say "$(basename "$exe") failed"; status=1; }
done
[ "$status" = 0 ] && say "every host built from the bundle alone ran and passed"

# The bundle's mfrecord.exe reads a record's exchanges and makes its value
# calls again on the bundle's DLL; one result is wrong on purpose.
cp "$bundle"/tools/mfrecord.exe "$out"/
printf '%s\n' "# made by check-windows-bundle" \
    "2027-01-04 10:00:00.000 1.000000 t1 sendToCom(set, null, 0 (0x00000000), 8 bytes 01 03 00 00 00 02 C4 0B, 8 (0x00000008)) = 1 (0x00000001) [10.0 us]" \
    "2027-01-04 10:00:00.050 1.050000 t1 getFromCom(set, null, 0 (0x00000000), out) = 9 (0x00000009); stored 9 bytes 01 03 04 12 34 34 32 29 90 [4.0 us]" \
    "2027-01-04 10:00:01.000 2.000000 t1 SWAPB(4660 (0x00001234)) = 1192978 (0x00123412) [0.1 us]" \
    "2027-01-04 10:00:01.000 2.000000 t1 HIWord(-1 (0xFFFFFFFF)) = 0 (0x00000000) [0.1 us]" >"$out/record.txt"
record_out=$(cd "$out" && env -u TZ timeout 120 wine mfrecord.exe --exchanges record.txt </dev/null 2>&1 | tr -d '\r') || true
grep -q "reply   9 bytes 01 03 04 12 34 34 32 29 90 after 50.0 ms (CRC ok)" <<<"$record_out" ||
    { say "mfrecord.exe --exchanges: $record_out"; status=1; }
record_out=$(cd "$out" && env -u TZ timeout 120 wine mfrecord.exe --replay record.txt </dev/null 2>&1 | tr -d '\r') || true
grep -q "mfrecord: 1 of 2 calls made again differ" <<<"$record_out" && grep -q "now      -1 (0xFFFFFFFF)" <<<"$record_out" ||
    { say "mfrecord.exe --replay: $record_out"; status=1; }
[ "$status" = 0 ] && say "the bundle's mfrecord.exe read a record and replayed it on the bundle's DLL"
exit $status
