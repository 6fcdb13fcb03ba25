#!/usr/bin/env bash
# check-package.sh [build dir]: builds the Debian package with CPack from a
# Release build for /usr (the preset package; default build dir: build/package), unpacks it with
# dpkg-deb -x into a scratch folder (nothing is installed onto the machine),
# checks that it holds the library, the headers, the CMake package, the
# pkg-config file, the tools and the reference (HTML and man pages), builds
# the tiny consumer project against the unpacked tree with CMake and with
# pkg-config, and runs the packaged mfhost, also with the packaged recorder
# in a host's folder, and the packaged mfcheck.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/jobs.sh"
build=$(realpath -m "${1:-$root/build/package}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$root" && cmake --preset package -B "$build" >/dev/null)
cmake --build "$build" -j "$MF_JOBS"
rm -f "$build"/macrofunction_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/macrofunction_*.deb)
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\):/  \1:/p'

dpkg-deb -x "$deb" "$scratch/root"
usr=$scratch/root/usr
libdir=$usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
for f in "$libdir/libMacroFunction.so.1" "$libdir/libMacroFunction.so" \
         "$usr/include/MacroFunction.h" "$usr/include/QextSerialPort.h" \
         "$libdir/cmake/MacroFunction/MacroFunctionConfig.cmake" \
         "$libdir/pkgconfig/macrofunction.pc" "$usr/bin/mfcall" "$usr/bin/mfhost" \
         "$usr/bin/mfabi" "$usr/bin/mfcheck" "$usr/share/man/man1/mfcheck.1" \
         "$usr/share/doc/macrofunction/html/index.html" \
         "$usr/share/doc/macrofunction/html/exports/CRC.html" "$usr/share/man/man3/CRC.3" \
         "$usr/share/man/man7/macrofunction.7" \
         "$libdir/macrofunction/recorder/libMacroFunction.so.1" "$usr/bin/mfrecord" \
         "$usr/share/man/man1/mfrecord.1"; do
    if [ ! -e "$f" ]; then
        echo "check-package: $(basename "$deb") lacks ${f#"$scratch/root"}" >&2
        exit 1
    fi
done

cmake -S "$root/tests/consumer" -B "$scratch/consumer-build" -G Ninja \
    -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$scratch/consumer-build" >/dev/null
LD_LIBRARY_PATH="$libdir" "$scratch/consumer-build/consumer"

# The .pc file names /usr; point pkg-config at the unpacked tree.
pc() { PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --define-variable=prefix="$usr" "$@" macrofunction; }
c++ -std=c++20 "$root/tests/consumer/main.cpp" $(pc --cflags --libs) -o "$scratch/consumer-pc"
LD_LIBRARY_PATH="$(pc --variable=libdir)" "$scratch/consumer-pc"

# The packaged host runs the whole demo against the packaged library.
if ! "$usr/bin/mfhost" --library "$libdir/libMacroFunction.so.1" >"$scratch/demo.txt" 2>&1; then
    cat "$scratch/demo.txt"
    echo "check-package: the packaged mfhost failed" >&2
    exit 1
fi
echo "packaged $(tail -n 1 "$scratch/demo.txt")"

# The packaged self-check against the packaged library.
if ! "$usr/bin/mfcheck" --library "$libdir/libMacroFunction.so.1" >"$scratch/check.txt" 2>&1; then
    cat "$scratch/check.txt"
    echo "check-package: the packaged mfcheck failed" >&2
    exit 1
fi
echo "packaged $(tail -n 1 "$scratch/check.txt")"

# The packaged recorder put into a host's folder as an integrator does; the
# demo through it, and the record's Modbus RTU exchange read back.
host=$scratch/host
mkdir "$host"
cp "$libdir/macrofunction/recorder/libMacroFunction.so.1" "$host/"
cp -L "$libdir/libMacroFunction.so.1" "$host/libMacroFunction-real.so.1"
if ! "$usr/bin/mfhost" --library "$host/libMacroFunction.so.1" >"$scratch/recorded.txt" 2>&1 ||
   ! "$usr/bin/mfrecord" --exchanges "$host/MacroFunction-record.txt" >"$scratch/exchanges.txt" ||
   ! grep -q "request 8 bytes 01 03 00 00 00 02 C4 0B (CRC ok)" "$scratch/exchanges.txt"; then
    cat "$scratch/recorded.txt" "$scratch/exchanges.txt"
    echo "check-package: the packaged recorder failed" >&2
    exit 1
fi
echo "packaged recorder: $(tail -n 1 "$scratch/exchanges.txt")"
echo "check-package: $(basename "$deb") is complete and usable"
