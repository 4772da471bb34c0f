#!/bin/sh
# Runs one Windows test program under Wine for ctest: its Qt Test report on
# standard output and its exit code, as the Linux build's tests give them.
# Usage: wine-test.sh WINEPREFIX PROGRAM [ARGUMENTS...]
#
# Under Wine a Qt Test program writes nothing to a redirected standard output,
# so the report goes to a file that is printed afterwards.
set -u
export WINEPREFIX="$1"
program=$2
shift 2
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

report=$(mktemp "${TMPDIR:-/tmp}/vbfleet-wine-test.XXXXXX") || exit 1
trap 'rm -f "$report"' EXIT
# Wine's drive Z: is the Unix root.
report_win="Z:$(printf '%s' "$report" | tr / '\\')"

wine "$program" "$@" -o "$report_win,txt" </dev/null >/dev/null
status=$?
cat "$report"
exit $status
