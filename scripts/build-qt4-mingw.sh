#!/usr/bin/env bash
# Cross-builds QtCore and QtNetwork of Qt 4.8 for 32-bit Windows with the
# i686 MinGW posix-threads compilers, once per machine, into a cache outside
# the work tree. Nothing is downloaded: the Qt 4.8 sources are named by
#   MF_QT4_SOURCE   a git directory holding the tag v4.8.7, an unpacked
#                   Qt 4.8 source tree, or the qt-everywhere-opensource-src
#                   4.8.x archive (.tar.gz, .tar.xz, .zip)
#   MF_QT_MINGW_CACHE  cache directory (default /var/cache/macrofunction)
#   MF_WIN_ABI      gcc47-and-later (default): the C++ conventions of MinGW
#                   GCC 4.7 and later, into qt-4.8.x-mingw-i686;
#                   before-gcc47: those of the MinGW compilers before it
#                   (the Qt 4 SDKs up to 4.8.5), into
#                   qt-4.8.x-mingw-i686-before-gcc47, with the C++ runtime
#                   that scripts/build-runtime-mingw-before-gcc47.sh builds: the Qt
#                   of the test programs and hosts of those conventions (the
#                   DLL itself is built against the default one only).
#                   The former spellings gcc4.7-and-later and before-gcc4.7
#                   still count.
# Prints the prefix as its last line. With the prefix built already, no
# source is needed and nothing runs as root.
#
#   build-qt4-mingw.sh --query   only asks the cache: prints the prefix, or
#                                exits 2 with one line saying there is none;
#                                never builds, never asks for root
set -euo pipefail

CACHE=${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}
TAG=${MF_QT4_TAG:-v4.8.7}
STAMP=.macrofunction-qt-complete
ABI=${MF_WIN_ABI:-gcc47-and-later}
log() { echo "build-qt4-mingw: $*" >&2; }
. "$(dirname "$0")/lib/packages.sh"
. "$(dirname "$0")/lib/jobs.sh"

case "$ABI" in
    gcc47-and-later|gcc4.7-and-later) ABI=gcc47-and-later SUFFIX= EXPECT=0 ;;
    before-gcc47|before-gcc4.7) ABI=before-gcc47 SUFFIX=-before-gcc47 EXPECT=1 ;;
    *) log "MF_WIN_ABI is '$ABI', not gcc47-and-later or before-gcc47"; exit 2 ;;
esac
HERE=$(cd "$(dirname "$0")" && pwd)

# check_abi <prefix>: refuses a Qt whose QtCore4.dll has other conventions
# than the ones asked for (mfabi: 0 GCC 4.7 and later, 1 before, 2 cannot tell).
check_abi() {
    local answer status=0
    answer=$("$HERE/mfabi.sh" "$1/lib/QtCore4.dll" 2>&1) || status=$?
    if [ "$status" != "$EXPECT" ]; then
        log "refused, not $ABI: $answer"
        return 1
    fi
}

for d in "$CACHE"/qt-4.8.*-mingw-i686"$SUFFIX"; do
    if [ -f "$d/$STAMP" ]; then
        check_abi "$d" || exit 2
        echo "$d"
        exit 0
    fi
done
if [ "${1:-}" = --query ]; then
    log "no Qt 4.8 for MinGW ($ABI) in $CACHE"
    exit 2
fi

SOURCE=${MF_QT4_SOURCE:-}
if [ -z "$SOURCE" ] || [ ! -e "$SOURCE" ]; then
    log "no Qt 4.8 for MinGW in $CACHE and no source named: set MF_QT4_SOURCE to a git" \
        "directory with the tag $TAG, an unpacked Qt 4.8 tree or its source archive"
    exit 2
fi
run_as_root "$0" "$@"

# What QtCore, QtNetwork and the build tools need of the sources; the rest of
# the tree (GUI, WebKit, demos, ...) stays out.
SUBSET=(configure bin/syncqt config.tests mkspecs qmake projects.pro
        LICENSE.LGPL LICENSE.LGPLv21 LICENSE.LGPLv3 LGPL_EXCEPTION.txt LICENSE.FDL
        tools/shared/symbian tools/shared/windows
        src/src.pro src/qbase.pri src/qt_install.pri src/qt_targets.pri
        src/corelib src/network src/winmain src/xml
        src/tools/tools.pro src/tools/bootstrap src/tools/moc src/tools/rcc src/tools/uic
        src/3rdparty/zlib src/3rdparty/zlib.pri src/3rdparty/zlib_dependency.pri
        src/3rdparty/harfbuzz src/3rdparty/easing src/3rdparty/md5 src/3rdparty/md4
        src/3rdparty/sha1)

DEPS=(g++ "${MF_MINGW_PACKAGES[@]}" make perl git xz-utils unzip)
install_missing "${DEPS[@]}"

WORK=$CACHE/build-qt4$SUFFIX-tmp
rm -rf "$WORK"
mkdir -p "$WORK/src"
trap 'rm -rf "$WORK"' EXIT

# unpack_subset: the subset of SOURCE, whichever form it has, into $WORK/src.
unpack_subset() {
    local out=$WORK/src
    if git --git-dir="$SOURCE" rev-parse -q --verify "$TAG^{commit}" >/dev/null 2>&1; then
        git --git-dir="$SOURCE" archive "$TAG" "${SUBSET[@]}" | tar -x -C "$out"
    elif [ -d "$SOURCE/.git" ] && git -C "$SOURCE" rev-parse -q --verify "$TAG^{commit}" >/dev/null 2>&1; then
        git -C "$SOURCE" archive "$TAG" "${SUBSET[@]}" | tar -x -C "$out"
    elif [ -d "$SOURCE" ]; then
        (cd "$SOURCE" && tar -c "${SUBSET[@]}") | tar -x -C "$out"
    else
        local top
        case "$SOURCE" in
            *.zip) unzip -q "$SOURCE" -d "$WORK/unpacked" ;;
            *) mkdir -p "$WORK/unpacked" && tar -xf "$SOURCE" -C "$WORK/unpacked" ;;
        esac
        top=$(find "$WORK/unpacked" -mindepth 1 -maxdepth 1 -type d | head -1)
        (cd "$top" && tar -c "${SUBSET[@]}") | tar -x -C "$out"
        rm -rf "$WORK/unpacked"
    fi
}

log "taking QtCore and QtNetwork sources from $SOURCE"
unpack_subset
SRC=$WORK/src
VERSION=$(sed -n 's/^#define QT_VERSION_STR *"\(.*\)"/\1/p' "$SRC/src/corelib/global/qglobal.h")
case "$VERSION" in 4.8.*) ;; *) log "$SOURCE holds Qt '$VERSION', not 4.8"; exit 2 ;; esac
PREFIX=$CACHE/qt-$VERSION-mingw-i686$SUFFIX
log "Qt $VERSION -> $PREFIX"

# Debian's unsuffixed MinGW names are the win32-threads compilers.
BIN=$WORK/cross-bin
mkdir -p "$BIN"
for t in gcc g++; do ln -sf "/usr/bin/i686-w64-mingw32-$t-posix" "$BIN/i686-w64-mingw32-$t"; done
for t in ar ranlib strip objcopy windres nm ld; do
    ln -sf "/usr/bin/i686-w64-mingw32-$t" "$BIN/i686-w64-mingw32-$t"
done

# The older conventions go into the target's mkspec, so that configure's
# checks, Qt itself and qmake projects built against the prefix all use
# them, with the C++ runtime built the same way (linked in statically).
if [ "$ABI" = before-gcc47 ]; then
    RUNTIME=$("$HERE/build-runtime-mingw-before-gcc47.sh" | tail -1)
    inc=$RUNTIME/include/c++/12
    cat >>"$SRC/mkspecs/win32-g++-4.6/qmake.conf" <<EOF

# MinGW before GCC 4.7: this on the stack, GCC's bit-field layout
QMAKE_CFLAGS += -mabi=sysv -mno-ms-bitfields
QMAKE_CXXFLAGS += -mabi=sysv -mno-ms-bitfields -nostdinc++ -isystem $inc -isystem $inc/i686-w64-mingw32 -isystem $inc/backward
QMAKE_LFLAGS += -mabi=sysv -mno-ms-bitfields -L$RUNTIME/lib
EOF
fi

cd "$SRC"
# The headers of the three modules only: an out-of-tree build would run
# syncqt over every module and fail on the subset.
QTDIR=$SRC perl bin/syncqt -module QtCore -module QtNetwork -module QtXml >"$WORK/syncqt.log" 2>&1 ||
    { tail -20 "$WORK/syncqt.log" >&2; exit 1; }

log "configuring (log: $WORK/configure.log)"
rm -rf "$PREFIX"
QMAKEFLAGS="QMAKE_CXXFLAGS+=-std=gnu++98" ./configure -opensource -confirm-license \
    -prefix "$PREFIX" -platform linux-g++ -xplatform win32-g++-4.6 \
    -device-option CROSS_COMPILE="$BIN/i686-w64-mingw32-" \
    -release -shared -no-gui -exceptions -stl -qt-zlib -no-openssl -no-dbus \
    -no-qt3support -no-xmlpatterns -no-multimedia -no-audio-backend -no-phonon \
    -no-phonon-backend -no-svg -no-webkit -no-javascript-jit -no-script -no-scripttools \
    -no-declarative -no-opengl -no-openvg -no-sql-sqlite -no-sql-odbc -no-gif -no-libpng \
    -no-libjpeg -no-libmng -no-libtiff -no-accessibility -no-nis -no-cups -no-iconv \
    -no-glib -no-rpath -no-pch -make libs -nomake tools -nomake examples -nomake demos \
    -nomake docs -nomake translations </dev/null >"$WORK/configure.log" 2>&1 ||
    { tail -40 "$WORK/configure.log" >&2; exit 1; }

log "building with $MF_JOBS jobs (log: $WORK/make.log)"
export QMAKEFLAGS="QMAKE_CXXFLAGS+=-std=gnu++98"
make -C src -j"$MF_JOBS" sub-network >"$WORK/make.log" 2>&1 ||
    { grep -m20 -B3 -A3 'rror' "$WORK/make.log" >&2 || tail -40 "$WORK/make.log" >&2; exit 1; }
for d in src/corelib src/network src/tools/moc src/tools/rcc; do
    make -C "$d" install >>"$WORK/install.log" 2>&1 || { tail -30 "$WORK/install.log" >&2; exit 1; }
done
make install_qmake install_mkspecs >>"$WORK/install.log" 2>&1 ||
    { tail -30 "$WORK/install.log" >&2; exit 1; }
cp LICENSE.LGPL LICENSE.LGPLv21 LGPL_EXCEPTION.txt "$PREFIX"/

for f in lib/libQtCore4.a lib/libQtNetwork4.a lib/QtCore4.dll lib/QtNetwork4.dll \
         include/QtCore/QtCore include/QtNetwork/QTcpSocket bin/moc; do
    [ -e "$PREFIX/$f" ] || { log "missing $PREFIX/$f"; exit 1; }
done
# moc -v exits 1 after printing its version.
{ "$PREFIX/bin/moc" -v 2>&1 || true; } | grep -q "Qt $VERSION" || { log "moc does not run"; exit 1; }

check_abi "$PREFIX" || exit 1

echo "Qt $VERSION ($TAG of $SOURCE, $ABI) built $(date -u +%FT%TZ)" >"$PREFIX/$STAMP"
ln -sfn "$(basename "$PREFIX")" "$CACHE/qt4-mingw-i686$SUFFIX"
echo "$PREFIX"
