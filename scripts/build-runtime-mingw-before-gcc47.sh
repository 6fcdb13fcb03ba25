#!/usr/bin/env bash
# Builds the C++ runtime (libstdc++ with libsupc++) of Debian's i686 MinGW
# GCC 12 again, with the C++ conventions of the MinGW compilers before GCC
# 4.7: member functions take `this` on the stack, GCC's own bit-field
# layout, the callee pops the hidden pointer of an aggregate return
# (-mabi=sysv -mno-ms-bitfields). Everything of one program built with
# those flags must use this runtime: the stock one is thiscall throughout.
# Once per machine, into a cache outside the work tree, as a static library
# only (a DLL would carry the stock runtime's name). The sources are those
# of the installed cross compiler, from Debian's package gcc-12-source.
#   MF_QT_MINGW_CACHE  cache directory (default /var/cache/macrofunction)
# Prints the prefix as its last line.
set -euo pipefail

CACHE=${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}
PREFIX=$CACHE/libstdc++-12-mingw-i686-before-gcc47
STAMP=.macrofunction-runtime-complete
FLAGS="-O2 -g -mabi=sysv -mno-ms-bitfields"
log() { echo "build-runtime-mingw-before-gcc47: $*" >&2; }
. "$(dirname "$0")/lib/packages.sh"
. "$(dirname "$0")/lib/jobs.sh"

if [ -f "$PREFIX/$STAMP" ]; then echo "$PREFIX"; exit 0; fi
run_as_root "$0" "$@"

DEPS=(gcc-12-source "${MF_MINGW_PACKAGES[@]}" make xz-utils)
install_missing "${DEPS[@]}"

# The compiler must be the one of the sources: the headers of this runtime
# replace the compiler's own. Debian builds the MinGW compilers from
# gcc-12-source; their package version starts with its version.
SOURCE_VERSION=$(dpkg-query -W -f='${Version}' gcc-12-source)
COMPILER_VERSION=$(dpkg-query -W -f='${Version}' g++-mingw-w64-i686-posix)
case "$COMPILER_VERSION" in
    "$SOURCE_VERSION"+*) ;;
    *) log "g++-mingw-w64-i686-posix $COMPILER_VERSION is not built from gcc-12-source $SOURCE_VERSION"
       exit 2 ;;
esac
GCC_VERSION=${SOURCE_VERSION%%-*}
TARBALL=/usr/src/gcc-12/gcc-$GCC_VERSION-dfsg.tar.xz
[ -f "$TARBALL" ] || { log "no $TARBALL"; exit 2; }
TOP=gcc-$GCC_VERSION

WORK=$CACHE/build-runtime-tmp
rm -rf "$WORK"
mkdir -p "$WORK/build/libgcc"
trap 'rm -rf "$WORK"' EXIT

log "unpacking libstdc++-v3 of GCC $GCC_VERSION from $TARBALL"
# The library, what its configure takes from the top of the tree, and the
# demangler that libsupc++ builds from libiberty.
tar -xJf "$TARBALL" -C "$WORK" --no-wildcards-match-slash --wildcards \
    "$TOP/libstdc++-v3" "$TOP/libgcc" "$TOP/include" "$TOP/libiberty" "$TOP/config" \
    "$TOP/*.*" "$TOP/install-sh" "$TOP/missing" \
    "$TOP/mkinstalldirs" "$TOP/move-if-change" "$TOP/depcomp" "$TOP/COPYING*" \
    "$TOP/gcc/BASE-VER" "$TOP/gcc/DATESTAMP" "$TOP/gcc/DEV-PHASE"
SRC=$WORK/$TOP

# Destructors that libsupc++ calls (of thrown objects, of thread_local
# ones) follow the rest of the program's member functions: plain cdecl.
os_defines=$SRC/libstdc++-v3/config/os/mingw32-w64/os_defines.h
grep -q '^#define _GLIBCXX_CDTOR_CALLABI __thiscall' "$os_defines" ||
    { log "$os_defines defines no thiscall destructors"; exit 1; }
sed -i '/^#define _GLIBCXX_CDTOR_CALLABI __thiscall/d' "$os_defines"

# A full GCC build generates the threads header beside the library's build
# folder; without it configure finds no gthreads and there is no std::thread.
cp "$SRC/libgcc/gthr-posix.h" "$WORK/build/libgcc/gthr-default.h"

T=i686-w64-mingw32
mkdir -p "$WORK/build/libstdc++-v3"
cd "$WORK/build/libstdc++-v3"
log "configuring (log: $WORK/configure.log)"
rm -rf "$PREFIX"
# -nostdinc++: configure's checks must not see the compiler's own C++
# headers (they get modf and C99 complex wrong with them).
CC=$T-gcc-posix CXX="$T-g++-posix -nostdinc++" CFLAGS="$FLAGS" CXXFLAGS="$FLAGS" \
    AR=$T-ar RANLIB=$T-ranlib NM=$T-nm AS=$T-as LD=$T-ld STRIP=$T-strip \
    OBJDUMP=$T-objdump DLLTOOL=$T-dlltool WINDRES=$T-windres \
    "$SRC/libstdc++-v3/configure" --host=$T --build=x86_64-linux-gnu --target=$T \
    --prefix="$PREFIX" --with-gxx-include-dir="$PREFIX/include/c++/12" \
    --disable-multilib --enable-static --disable-shared --enable-threads=posix \
    --disable-sjlj-exceptions --enable-libstdcxx-time=yes --enable-fully-dynamic-string \
    --disable-nls --disable-libstdcxx-pch >"$WORK/configure.log" 2>&1 ||
    { tail -40 "$WORK/configure.log" >&2; exit 1; }
grep -q '^#define _GLIBCXX_HAS_GTHREADS 1' include/$T/bits/c++config.h 2>/dev/null ||
    grep -q 'gthreads library... yes' "$WORK/configure.log" ||
    { log "configure found no gthreads: std::thread would be missing"; exit 1; }

log "building with $MF_JOBS jobs (log: $WORK/make.log)"
make -j"$MF_JOBS" >"$WORK/make.log" 2>&1 ||
    { grep -m20 -B3 -A3 'rror' "$WORK/make.log" >&2 || tail -40 "$WORK/make.log" >&2; exit 1; }
make install >"$WORK/install.log" 2>&1 || { tail -30 "$WORK/install.log" >&2; exit 1; }

for f in lib/libstdc++.a lib/libsupc++.a include/c++/12/string \
         include/c++/12/$T/bits/c++config.h; do
    [ -e "$PREFIX/$f" ] || { log "missing $PREFIX/$f"; exit 1; }
done
! grep -q '^#define _GLIBCXX_CDTOR_CALLABI __thiscall' "$PREFIX/include/c++/12/$T/bits/os_defines.h" ||
    { log "the installed headers still make destructors thiscall"; exit 1; }
cp "$SRC/COPYING.RUNTIME" "$SRC/COPYING3" "$PREFIX/"

echo "libstdc++ of GCC $GCC_VERSION ($FLAGS) built $(date -u +%FT%TZ)" >"$PREFIX/$STAMP"
echo "$PREFIX"
