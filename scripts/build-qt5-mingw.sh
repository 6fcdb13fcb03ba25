#!/usr/bin/env bash
# Cross-build QtCore + QtNetwork (Qt 5.15, from Debian's qtbase source package)
# for 32-bit Windows with the i686 MinGW posix-threads compilers.
# Result: a cached prefix outside the work tree, printed as the last line.
#   MF_QT_MINGW_CACHE  cache directory (default /var/cache/macrofunction)
set -euo pipefail

CACHE=${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}
STAMP=.macrofunction-qt-complete
log() { echo "build-qt5-mingw: $*" >&2; }
. "$(dirname "$0")/lib/debian-source.sh"
. "$(dirname "$0")/lib/packages.sh"
. "$(dirname "$0")/lib/jobs.sh"

# Already built? Then only report the prefix.
for d in "$CACHE"/qt-5.15.*-mingw-i686; do
    if [ -f "$d/$STAMP" ]; then echo "$d"; exit 0; fi
done
run_as_root "$0" "$@"

install_missing g++-mingw-w64-i686 "${MF_MINGW_PACKAGES[@]}" build-essential dpkg-dev perl \
    python3 xz-utils

mkdir -p "$CACHE"
WORK=$CACHE/build-tmp
rm -rf "$WORK"; mkdir -p "$WORK"

trap debian_source_cleanup EXIT
log "fetching qtbase source"
debian_source qtbase-opensource-src "$WORK" qt

SRC=$(echo "$WORK"/qtbase-opensource-src-5.15.*/)
SRC=${SRC%/}
QTVER=$(sed -n 's/^MODULE_VERSION *= *//p' "$SRC/.qmake.conf")
PREFIX=$CACHE/qt-$QTVER-mingw-i686
log "Qt $QTVER -> $PREFIX"

# Debian's patch series (applied by apt-get source) is kept as is: it builds
# for win32-g++ unchanged. Put minimal fix-ups here if a new revision breaks it.

# CROSS_COMPILE prefix pointing at the posix-threads compilers without touching
# the system's update-alternatives choice.
BIN=$WORK/cross-bin
mkdir -p "$BIN"
for t in gcc g++; do ln -sf "/usr/bin/i686-w64-mingw32-$t-posix" "$BIN/i686-w64-mingw32-$t"; done
for t in ar ranlib strip objcopy windres nm ld; do ln -sf "/usr/bin/i686-w64-mingw32-$t" "$BIN/i686-w64-mingw32-$t"; done

rm -rf "$PREFIX"
mkdir -p "$WORK/build"
cd "$WORK/build"
log "configuring (log: $WORK/configure.log)"
"$SRC/configure" -prefix "$PREFIX" -opensource -confirm-license \
    -xplatform win32-g++ -device-option CROSS_COMPILE="$BIN/i686-w64-mingw32-" \
    -release -no-gui -no-widgets -no-opengl -no-dbus -no-icu \
    -qt-zlib -qt-pcre -no-openssl \
    -no-feature-sql -no-feature-testlib -no-feature-concurrent -no-feature-xml \
    -make libs >"$WORK/configure.log" 2>&1 || { tail -50 "$WORK/configure.log" >&2; exit 1; }

log "building with $MF_JOBS jobs (log: $WORK/make.log)"
make -j"$MF_JOBS" >"$WORK/make.log" 2>&1 || { grep -m20 -B5 -A5 'rror' "$WORK/make.log" >&2 || tail -50 "$WORK/make.log" >&2; exit 1; }
make install >"$WORK/install.log" 2>&1 || { tail -50 "$WORK/install.log" >&2; exit 1; }

# Sanity: CMake packages present and host tools (Linux executables) run.
for f in lib/cmake/Qt5/Qt5Config.cmake lib/cmake/Qt5Core/Qt5CoreConfig.cmake \
         lib/cmake/Qt5Network/Qt5NetworkConfig.cmake bin/Qt5Core.dll bin/Qt5Network.dll; do
    [ -f "$PREFIX/$f" ] || { log "missing $PREFIX/$f"; exit 1; }
done
for t in moc rcc qmake; do "$PREFIX/bin/$t" -v >/dev/null 2>&1 || "$PREFIX/bin/$t" -version >/dev/null; done

echo "Qt $QTVER ($(dpkg-parsechangelog -l "$SRC/debian/changelog" -S Version)) configured $(date -u +%FT%TZ)" >"$PREFIX/$STAMP"
ln -sfn "$(basename "$PREFIX")" "$CACHE/qt5-mingw-i686"   # stable name for the toolchain file
cd /; rm -rf "$WORK"
echo "$PREFIX"
