#!/bin/sh
# Times `vbfleet-cli --status LIST` against the lower bound (vbfleet-lowerbound,
# which does the same job with the least work) pinned to 1, 2, 4, 8 and all
# processors, checks that both name the same out-of-date projects, and prints
# a table with each ratio against 1.2 and whether vbfleet-cli never got slower
# with more processors.
#
#     bench/scaling.sh [LIST]        default: a generated tree of 10000 x 20
#
# Environment:
#     BUILD   build folder with src/cli/vbfleet-cli and bench/vbfleet-lowerbound
#             (default: build-bench beside this folder)
#     WORK    where a generated tree goes (default: /tmp/vbfleet-scaling)
#     RUNS    timed runs of each program per row, taken in turn (default: 7;
#             one warm-up run of each before)
#     CPUS    the processor lists of the rows, as taskset takes them, "all" for
#             every processor (default: "0 0-1 0-3 0-7 all"); e.g.
#             CPUS="8 8-9 8-11 7-14 all" to keep away from processors 0-6
#     TARGET  the ratio a row must stay within (default: 1.2)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build-bench}
cli=$build/src/cli/vbfleet-cli
gentree=$build/bench/vbfleet-gentree
lowerbound=$build/bench/vbfleet-lowerbound
work=${WORK:-/tmp/vbfleet-scaling}
runs=${RUNS:-7}
cpus=${CPUS:-0 0-1 0-3 0-7 all}
target=${TARGET:-1.2}

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_QPA_PLATFORM

. "$here/need.sh"

command -v taskset >/dev/null 2>&1 || { echo "taskset is missing (Debian package util-linux)" >&2; exit 2; }
need hyperfine hyperfine || echo "hyperfine is missing: timing with a plain loop" >&2
for f in "$cli" "$lowerbound"; do
    [ -x "$f" ] || { echo "$f is missing: build with cmake --build $build" >&2; exit 2; }
done
mkdir -p "$work"

if [ $# -gt 0 ]; then
    list=$1
else
    tree=$work/tree-10000-20
    if [ ! -f "$tree/tree.bset" ]; then
        [ -x "$gentree" ] || { echo "$gentree is missing: build with cmake --build $build" >&2; exit 2; }
        "$gentree" "$tree" 10000 20 >&2
    fi
    list=$tree/tree.bset
fi
[ -f "$list" ] || { echo "no list at $list" >&2; exit 2; }

# Both must call the same projects out of date: the keys of the "要" lines
# against the lower bound's paths.
"$cli" --status "$list" > "$work/cli.out" 2> "$work/cli.err" || true
"$lowerbound" "$list" > "$work/lower.out" 2>&1 || true
awk -F '\t' 'NF >= 3 && $3 != "" { print $1 }' "$work/cli.out" | sort > "$work/cli.names"
sort "$work/lower.out" > "$work/lower.names"
marked=$(wc -l < "$work/cli.names")
if cmp -s "$work/cli.names" "$work/lower.names"; then
    agree="both name the same $marked projects out of date"
else
    agree="DIFFER: vbfleet-cli names $marked, the lower bound $(wc -l < "$work/lower.names")"
fi

# Wall time of one run in microseconds; output is thrown away and a non-zero
# exit counts as a run (both exit 1 when something is out of date).
once_us() {
    if command -v hyperfine >/dev/null 2>&1; then
        csv=$work/hyperfine.csv
        # An argument list, not a shell line: hyperfine -N splits it on spaces.
        hyperfine -N -i --runs 1 --export-csv "$csv" --style none -- "$*" >/dev/null 2>&1 || { echo -1; return; }
        awk -F, 'NR == 2 { printf "%d\n", $(NF - 4) * 1000000 }' "$csv"
        return
    fi
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 ))
}
median_s() { sort -n "$1" | awk '{ t[NR] = $1 } END { printf "%.3f\n", t[int((NR + 1) / 2)] / 1000000 }'; }

label() { # a processor list: how many processors it holds
    if [ "$1" = all ]; then nproc --all; return; fi
    echo "$1" | tr ',' '\n' | awk -F- '{ n += (NF == 2 ? $2 - $1 + 1 : 1) } END { print n }'
}

rows=$work/rows.txt
: > "$rows"
for c in $cpus; do
    if [ "$c" = all ]; then pin=""; else pin="taskset -c $c"; fi
    # One warm-up of each, then the runs in turn, so that a change in the
    # machine's load falls on both alike.
    $pin "$cli" --status "$list" >/dev/null 2>&1 || true
    $pin "$lowerbound" "$list" >/dev/null 2>&1 || true
    : > "$work/cli.times"
    : > "$work/lower.times"
    i=0
    while [ "$i" -lt "$runs" ]; do
        once_us $pin "$cli" --status "$list" >> "$work/cli.times"
        once_us $pin "$lowerbound" "$list" >> "$work/lower.times"
        i=$((i + 1))
    done
    printf '%s\t%s\t%s\t%s\n' "$(label "$c")" "$c" "$(median_s "$work/cli.times")" "$(median_s "$work/lower.times")" >> "$rows"
done

echo "# $list; median of $runs alternating runs after one warm-up, seconds; $(uname -sr), $(nproc --all) processors"
echo "# $agree"
echo "| cores | vbfleet-cli --status | lower bound | ratio |"
echo "|---|--:|--:|--:|"
awk -F '\t' -v target="$target" '
    {
        ratio = $4 > 0 ? $3 / $4 : 0
        mark = ratio <= target ? "[ok]" : "[MISS]"
        pinned = $2 == "all" ? "all" : "taskset -c " $2
        printf "| %s (%s) | %.3f s | %.3f s | %.2f %s |\n", $1, pinned, $3, $4, ratio, mark
        if (NR > 1 && $3 > last) { slower = slower " " prev "->" $1 }
        last = $3; prev = $1
    }
    END {
        if (slower == "") print "vbfleet-cli never got slower with more cores"
        else print "vbfleet-cli got slower with more cores:" slower
    }' "$rows"
