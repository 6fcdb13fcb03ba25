#!/usr/bin/env bash
# Which C++ conventions a QtCore4.dll was built with, read from its machine
# code: prints "new" (MinGW GCC 4.7 and later: member functions take `this`
# in %ecx) and exits 0, "old" (MinGW before GCC 4.7: `this` on the stack,
# the caller pops it) and exits 1, or "cannot tell" and exits 2.
#   scripts/qtcore-abi.sh <QtCore4.dll>
# Two exported members decide, and both must agree:
#   QObject::blockSignals(bool)  ends in `ret $0x4` (new) or `ret` (old)
#   QObject::thread() const      takes `this` from %ecx (new) or 4(%esp) (old)
set -uo pipefail

dll=${1:?usage: qtcore-abi.sh <QtCore4.dll>}
OBJDUMP=${OBJDUMP:-i686-w64-mingw32-objdump}
cannot() { echo "cannot tell"; exit 2; }

headers=$("$OBJDUMP" -p "$dll" 2>/dev/null) || cannot
base=$(awk '$1 == "ImageBase" { print $2; exit }' <<<"$headers")
[ -n "$base" ] || cannot

# code <mangled name>: the first instructions of an exported function, up to
# its first return.
code() {
    local index rva
    index=$(awk -v name="$1" '$NF == name && /^\t\[ *[0-9]+\] / {
        gsub(/[\[\]\t ]/, "", $1); print $1; exit }' <<<"$headers")
    [ -n "$index" ] || return 1
    rva=$(awk -v i="$index" '/^Export Address Table -- Ordinal Base/ { t = 1; next }
        t && $1 == "[" && $2 == i "]" { print $(NF-2); exit }
        t && $1 == "[" i "]" { print $(NF-2); exit }' <<<"$headers")
    [[ "$rva" =~ ^[0-9a-f]+$ ]] || return 1
    local start=$((0x$base + 0x$rva))
    "$OBJDUMP" -d --no-show-raw-insn --start-address=$start --stop-address=$((start + 96)) \
        "$dll" 2>/dev/null | awk '/^ *[0-9a-f]+:\t/ { sub(/^ *[0-9a-f]+:\t/, ""); print;
        if ($1 == "ret") exit }'
}

block=$(code _ZN7QObject12blockSignalsEb) || cannot
thread=$(code _ZNK7QObject6threadEv) || cannot

case "$(tail -1 <<<"$block")" in
    "ret    \$0x4"*) ends=new ;;
    "ret"|"ret    ") ends=old ;;
    *) cannot ;;
esac
# The first instruction that reads `this`: from %ecx or from the stack.
first=$(grep -m1 -E '\(%ecx\)|0x4\(%esp\)|%ecx,' <<<"$thread")
case "$first" in
    *"0x4(%esp)"*) reads=old ;;
    *ecx*) reads=new ;;
    *) cannot ;;
esac
[ "$ends" = "$reads" ] || cannot
echo "$ends"
[ "$ends" = new ] && exit 0
exit 1
