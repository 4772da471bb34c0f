#!/bin/sh
# Times `vbfleet --status`, `ninja -n`, `make -n` and the lower bound (a plain
# program that reads each project once and stats each distinct value once) on
# the same generated trees, on one core (taskset -c 0) and on all cores;
# checks that all of them name the same out-of-date projects as the generator
# expects, and prints a table of the times and ratios.
#
#     bench/compare-ninja.sh [N ...]        default: 1000 10000 32767
#
# Environment:
#     BUILD    build folder with src/vbfleet and bench/vbfleet-gentree
#              (default: build-bench beside this folder)
#     WORK     where the trees go (default: /tmp/vbfleet-compare)
#     SOURCES  named sources per project (default: 20)
#     RUNS     timed runs per command (default: 5; one warm-up run before)
#     REUSE=1  keep a tree that is already in WORK instead of writing it again
#     CORES    "one", "all" or "one all" (default)
#     ONE      the processor for "one" (default: 0)
#     ALL      a processor list for "all" as taskset takes it (default: every
#              processor, unpinned)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build-bench}
vbfleet=$build/src/vbfleet
gentree=$build/bench/vbfleet-gentree
lowerbound=$build/bench/vbfleet-lowerbound
cores=${CORES:-one all}
work=${WORK:-/tmp/vbfleet-compare}
sources=${SOURCES:-20}
runs=${RUNS:-5}
one=${ONE:-0}
all=${ALL:-}
if [ $# -gt 0 ]; then sizes=$*; else sizes="1000 10000 32767"; fi

# The program needs no screen for --status, but Qt may still look for one.
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_QPA_PLATFORM

. "$here/need.sh"

need ninja ninja-build || { echo "ninja is missing (Debian package ninja-build)" >&2; exit 2; }
need make make || { echo "make is missing" >&2; exit 2; }
need hyperfine hyperfine || echo "hyperfine is missing: timing with a plain loop" >&2
command -v taskset >/dev/null 2>&1 || { echo "taskset is missing (Debian package util-linux)" >&2; exit 2; }
for f in "$vbfleet" "$gentree" "$lowerbound"; do
    [ -x "$f" ] || { echo "$f is missing: build with cmake --build $build" >&2; exit 2; }
done
mkdir -p "$work"

# A program without the mode takes "--status FILE" for a list path and opens
# its window, which never ends by itself: try it on an empty list first.
: > "$work/empty.bset"
has_status=1
probe=0
timeout 20 "$vbfleet" --status "$work/empty.bset" > /dev/null 2>&1 || probe=$?
if [ "$probe" -ge 124 ]; then
    has_status=0
    echo "vbfleet has no --status mode (it did not end within 20 s): timing ninja and make only" >&2
fi

# Median wall time in ms of a command, after one warm-up run. Output is
# thrown away and a non-zero exit counts as a run (vbfleet --status exits 1
# when something is out of date).
median_ms() {
    if command -v hyperfine >/dev/null 2>&1; then
        csv=$work/hyperfine.csv
        hyperfine -N -i --warmup 1 --runs "$runs" --export-csv "$csv" --style none -- "$*" >/dev/null 2>&1 || {
            echo "-"; return; }
        # command,mean,stddev,median,user,system,min,max (seconds)
        awk -F, 'NR == 2 { printf "%.1f\n", $(NF - 4) * 1000 }' "$csv"
        return
    fi
    "$@" >/dev/null 2>&1 || true
    i=0
    : > "$work/times.txt"
    while [ "$i" -lt "$runs" ]; do
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        t1=$(date +%s%N)
        echo $(( (t1 - t0) / 1000 )) >> "$work/times.txt"
        i=$((i + 1))
    done
    sort -n "$work/times.txt" | awk '{ t[NR] = $1 } END { printf "%.1f\n", t[int((NR + 1) / 2)] / 1000 }'
}

# The project names (ProjNNNNN) that each tool calls out of date, sorted.
names_expected() { sed 's|.*/||; s|\.vbp$||' "$1/expected.txt" | sort; }
names_vbfleet() { awk -F '\t' 'NF >= 3 && $3 != "" { print $1 }' "$1" | sed 's|.*/||; s|\.vbp$||' | sort; }
names_ninja() { sed -n 's|^\[[0-9]*/[0-9]*\] bin/\(.*\)\.exe$|\1|p' "$1" | sort; }
names_make() { sed -n 's|^touch bin/\(.*\)\.exe$|\1|p' "$1" | sort; }
names_lower() { sed 's|.*/||; s|\.vbp$||' "$1" | sort; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

rows=$work/rows.txt
: > "$rows"
for n in $sizes; do
    tree=$work/tree-$n-$sources
    if [ "${REUSE:-0}" = 1 ] && [ -f "$tree/expected.txt" ]; then
        echo "tree $n x $sources: reused $tree" >&2
    else
        "$gentree" "$tree" "$n" "$sources" >&2
    fi

    names_expected "$tree" > "$work/expected.names"
    expected=$(wc -l < "$work/expected.names")

    # What each tool says, once, outside the timing.
    status=0
    : > "$work/vbfleet.out"
    if [ "$has_status" = 1 ]; then
        timeout 600 "$vbfleet" --status "$tree/tree.bset" > "$work/vbfleet.out" 2> "$work/vbfleet.err" || status=$?
    fi
    ninja -C "$tree" -n > "$work/ninja.out" 2>&1 || true
    make -C "$tree" -n > "$work/make.out" 2>&1 || true
    names_vbfleet "$work/vbfleet.out" > "$work/vbfleet.names"
    names_ninja "$work/ninja.out" > "$work/ninja.names"
    names_make "$work/make.out" > "$work/make.names"

    diff=""
    note=""
    if ! grep -q "$(printf '\t')" "$work/vbfleet.out"; then
        # No status lines: the program has no --status mode (or failed).
        vb_ms="-"
        if [ "$has_status" = 1 ]; then note="; vbfleet --status gave no status lines (exit $status)"
        else note="; vbfleet has no --status mode"; fi
    else
        vb_ms=timed
        cmp -s "$work/vbfleet.names" "$work/expected.names" ||
            diff="$diff vbfleet:$(wc -l < "$work/vbfleet.names")"
        [ "$status" = 1 ] || [ "$expected" = 0 ] || note="; vbfleet exit status $status, not 1"
    fi
    cmp -s "$work/ninja.names" "$work/expected.names" || diff="$diff ninja:$(wc -l < "$work/ninja.names")"
    cmp -s "$work/make.names" "$work/expected.names" || diff="$diff make:$(wc -l < "$work/make.names")"
    "$lowerbound" "$tree/tree.bset" > "$work/lower.out" 2>&1 || true
    names_lower "$work/lower.out" > "$work/lower.names"
    cmp -s "$work/lower.names" "$work/expected.names" || diff="$diff lower bound:$(wc -l < "$work/lower.names")"
    if [ -z "$diff" ]; then agree="same $expected$note"; else agree="DIFFER$diff, expected $expected$note"; fi

    for c in $cores; do
        case "$c" in
        one) pin="taskset -c $one" ;;
        *) pin=${all:+taskset -c $all} ;;
        esac
        if [ "$vb_ms" = "-" ]; then vb="-"; else vb=$(median_ms $pin "$vbfleet" --status "$tree/tree.bset"); fi
        lb=$(median_ms $pin "$lowerbound" "$tree/tree.bset")
        nj=$(median_ms $pin ninja -C "$tree" -n)
        mk=$(median_ms $pin make -C "$tree" -n)
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$sources" "$c" "$vb" "$nj" "$mk" "$lb" \
            "$(ratio "$vb" "$nj")" "$(ratio "$vb" "$lb")" "$agree" >> "$rows"
    done
done

if [ -n "$all" ]; then all_text="taskset -c $all"; else all_text="$(nproc) processors"; fi
echo "# median of $runs runs after one warm-up, ms; one = taskset -c $one, all = $all_text; $(uname -sr)"
printf '%7s %4s %5s %10s %10s %10s %11s %13s %13s  %s\n' projects src cores "vbfleet" "ninja -n" "make -n" \
    "lower bound" "vbfleet/ninja" "vbfleet/lower" "out of date"
while IFS="$(printf '\t')" read -r n m c vb nj mk lb r1 r2 agree; do
    printf '%7s %4s %5s %10s %10s %10s %11s %13s %13s  %s\n' "$n" "$m" "$c" "$vb" "$nj" "$mk" "$lb" "$r1" "$r2" "$agree"
done < "$rows"
