#!/bin/sh
# Runs a Windows test program under Wine with every file it writes limited
# to <bytes>, as a full disk would stop it; a write past the limit fails
# (SIGXFSZ ignored) and Wine's WriteFile reports the failure:
#   file_limit_wine.sh <bytes> <wine> <default prefix> <program> [arguments]
# The session's Wine server saves the registry: it is started first, without
# the limit, so that the limited program finds it running.
bytes=$1
wine=$2
prefix=$3
shift 3
export WINEPREFIX="${WINEPREFIX:-$prefix}"
"$(dirname "$wine")/wineserver" -p60 </dev/null >/dev/null 2>&1 || true
export MF_FILE_LIMIT="$bytes"
trap '' XFSZ
exec prlimit --fsize="$bytes" -- sh "$(dirname "$0")/../wine_run.sh" "$wine" "$prefix" "$@"
