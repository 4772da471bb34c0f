#!/bin/sh
# Peak memory of a command-line build whose compiler floods its output file.
#
#     bench/output-memory.sh [PROGRAM] [MB]
#
# PROGRAM is the command-line program (default build/src/vbfleet; it is run
# with --build), MB the size of the output (default 310). The stand-in
# compiler writes MB megabytes of compiler-like lines to its /out file, so
# the figure shows what reading and logging that output costs.
set -eu

program=${1:-build/src/vbfleet}
mb=${2:-310}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/App"
printf 'Type=Exe\r\nExeName32="App.exe"\r\n' > "$work/App/App.vbp"
printf '%s=App\r\n' "$work/App/App.vbp" > "$work/list.bset"
cat > "$work/flood" <<SCRIPT
#!/bin/sh
yes "Compile error in File 'frmMain.frm', Line 12 : Variable not defined" | head -c $((mb * 1024 * 1024)) > "\$4"
SCRIPT
chmod +x "$work/flood"

VBFLEET_LOG_DIR="$work/log" VBFLEET_SETTINGS="$work/settings.ini" \
    /usr/bin/time -q -f '%M %e' -o "$work/time" \
    "$program" --build "$work/list.bset" --all --compiler "$work/flood" >"$work/stdout" 2>"$work/stderr" || true

read -r kb seconds < "$work/time"
printf 'output\t%s MB\n' "$mb"
printf 'peak memory\t%s MB\n' "$((kb / 1024))"
printf 'time\t%s s\n' "$seconds"
printf 'stdout\t%s MB\n' "$(($(wc -c < "$work/stdout") / 1024 / 1024))"
printf 'compile.log\t%s MB\n' "$(($(cat "$work"/log/compile.log 2>/dev/null | wc -c) / 1024 / 1024))"
