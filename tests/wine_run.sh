#!/bin/sh
# Runs a Windows test program under Wine, headless and quiet:
#   wine_run.sh <wine> <default prefix> <program> [arguments]
# A WINEPREFIX in the environment (a zone's own prefix) wins over the default.
#
# The first program of a Wine session starts the session's services, and the
# first window the desktop process; they inherit the program's output and
# live on. The output goes through a file, so that CTest's pipe closes when
# the program ends, not when the session does.
wine=$1
prefix=$2
shift 2
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY
log=$(mktemp) || exit 1
"$wine" "$@" </dev/null >"$log" 2>&1
status=$?
cat "$log"
rm -f "$log"
exit $status
