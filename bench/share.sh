#!/bin/sh
# Round trips and wall time of `vbfleet-cli --status`, `ninja -n` and the lower
# bound on a file server: a generated tree is mounted through slowfs.py, a
# pass-through file system that waits before it answers each lookup, listing,
# open and read and counts them, with no caching in the kernel.
#
#     sudo bench/share.sh [N]            default: 1000 projects of 20 sources
#
# Environment:
#     BUILD     build folder with src/cli/vbfleet-cli and bench/vbfleet-gentree
#               (default: build-bench beside this folder; a Release build)
#     WORK      where the tree and the mount point go (default: /tmp/vbfleet-share)
#     SOURCES   named sources per project (default: 20)
#     DELAY_MS  the wait before each answer (default: 1)
#     SLOWFS    the file system (default: ../shared/tools/slowfs.py beside the project)
#     NINJA=0   leave ninja out (at 1 ms it takes about two minutes)
#
# Targets: at most 30 round trips per project, and the wall time of
# --status within 1.2x of round trips x DELAY_MS / threads, where threads is
# what the pass runs on: min(processors it may use, projects / 64), the rule
# of evaluateItems. The peak number of threads seen in the process while it
# runs is printed beside it. slowfs itself is measured too: the time one
# round trip takes when asked one at a time, which is more than DELAY_MS.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build-bench}
cli=$build/src/cli/vbfleet-cli
gentree=$build/bench/vbfleet-gentree
lowerbound=$build/bench/vbfleet-lowerbound
work=${WORK:-/tmp/vbfleet-share}
sources=${SOURCES:-20}
delay=${DELAY_MS:-1}
# The shared tools sit beside the project's folder.
slowfs=${SLOWFS:-$here/../../shared/tools/slowfs.py}
projects=${1:-1000}
with_ninja=${NINJA:-1}

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_QPA_PLATFORM

install_missing() { # Debian packages
    [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 || return 0
    echo "installing $*" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null 2>&1 \
        || { apt-get update -qq >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null 2>&1; } \
        || true
}

/usr/bin/python3 -c 'import fusepy' 2>/dev/null || /usr/bin/python3 -c 'import fuse' 2>/dev/null \
    || install_missing python3-fusepy
command -v fusermount3 >/dev/null 2>&1 || install_missing fuse3
/usr/bin/python3 -c 'import fusepy' 2>/dev/null || /usr/bin/python3 -c 'import fuse' 2>/dev/null \
    || { echo "python3-fusepy is missing (run as root to install it)" >&2; exit 2; }
command -v fusermount3 >/dev/null 2>&1 || { echo "fusermount3 is missing (Debian package fuse3)" >&2; exit 2; }
[ -r "$slowfs" ] || { echo "$slowfs is missing" >&2; exit 2; }
for f in "$cli" "$gentree"; do
    [ -x "$f" ] || { echo "$f is missing: build with cmake --build $build" >&2; exit 2; }
done
if [ "$with_ninja" = 1 ] && ! command -v ninja >/dev/null 2>&1; then
    install_missing ninja-build
    command -v ninja >/dev/null 2>&1 || { echo "ninja is missing: NINJA=0 leaves it out" >&2; with_ninja=0; }
fi

tree=$work/tree
mnt=$work/mnt
mkdir -p "$work" "$mnt"
rm -rf "$tree"
"$gentree" "$tree" "$projects" "$sources" >&2

fs_pid=
unmount() {
    if mountpoint -q "$mnt" 2>/dev/null; then
        fusermount3 -u "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
    fi
    if [ -n "$fs_pid" ]; then
        kill "$fs_pid" 2>/dev/null || true
        wait "$fs_pid" 2>/dev/null || true
    fi
}
trap unmount EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

/usr/bin/python3 "$slowfs" "$tree" "$mnt" --delay-ms "$delay" >"$work/slowfs.log" 2>&1 &
fs_pid=$!
i=0
until mountpoint -q "$mnt"; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$fs_pid" 2>/dev/null; then
        echo "slowfs did not mount:" >&2
        cat "$work/slowfs.log" >&2
        exit 2
    fi
    sleep 0.1
done

# The list names the projects in the tree; the same list, on the mount.
sed "s#^$tree/#$mnt/#" "$tree/tree.bset" > "$work/share.bset"

served() { stat -f -c %c "$mnt"; }
now_ms() { date +%s%3N; }

# slowfs on its own: the time of one round trip, asked one at a time.
serial_ms=$(/usr/bin/python3 - "$mnt" "$projects" <<'EOF'
import os, sys, time
mnt, projects = sys.argv[1], int(sys.argv[2])
count = lambda: os.statvfs(mnt).f_files
a, t = count(), time.time()
for p in range(1, min(projects, 200) + 1):
    os.stat("%s/Proj%05d/frmMain.frm" % (mnt, p))
print("%.3f" % ((time.time() - t) * 1000 / max(count() - a, 1)))
EOF
)

procs=$(nproc)
threads=$((projects / 64))
[ $threads -lt 1 ] && threads=1
[ $threads -gt "$procs" ] && threads=$procs

# Runs a command on the mount; prints round trips and milliseconds.
measure() {
    before=$(served)
    start=$(now_ms)
    "$@" >"$work/out.txt" 2>"$work/err.txt" || true
    end=$(now_ms)
    after=$(served)
    echo "$((after - before)) $((end - start))"
}

# --status, with its peak thread count sampled from /proc.
before=$(served)
start=$(now_ms)
"$cli" --status "$work/share.bset" >"$work/status.txt" 2>"$work/status.err" &
pid=$!
peak=0
while kill -0 "$pid" 2>/dev/null; do
    n=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
    [ "$n" -gt "$peak" ] && peak=$n
    sleep 0.05
done
wait "$pid" || true
end=$(now_ms)
after=$(served)
cli_rt=$((after - before))
cli_ms=$((end - start))
marked=$(grep -c "要" "$work/status.txt" || true)
expected=$(wc -l < "$tree/expected.txt")

lb_rt=-
lb_ms=-
if [ -x "$lowerbound" ]; then
    set -- $(measure "$lowerbound" "$work/share.bset" "$threads")
    lb_rt=$1
    lb_ms=$2
fi
nj_rt=-
nj_ms=-
if [ "$with_ninja" = 1 ]; then
    set -- $(measure ninja -C "$mnt" -n)
    nj_rt=$1
    nj_ms=$2
fi

per() { # round trips -> per project, 1 decimal
    [ "$1" = - ] && { echo -; return; }
    awk -v r="$1" -v p="$projects" 'BEGIN { printf "%.1f", r / p }'
}
secs() {
    [ "$1" = - ] && { echo -; return; }
    awk -v m="$1" 'BEGIN { printf "%.2f s", m / 1000 }'
}

echo "slowfs: $projects projects x $sources sources, ${delay} ms a round trip; one at a time it takes $serial_ms ms"
printf '%-22s %12s %12s %10s\n' "" "round trips" "per project" "wall"
printf '%-22s %12s %12s %10s\n' "vbfleet-cli --status" "$cli_rt" "$(per $cli_rt)" "$(secs $cli_ms)"
printf '%-22s %12s %12s %10s\n' "lower bound" "$lb_rt" "$(per $lb_rt)" "$(secs $lb_ms)"
printf '%-22s %12s %12s %10s\n' "ninja -n" "$nj_rt" "$(per $nj_rt)" "$(secs $nj_ms)"
echo "marked $marked of $projects (the generator expects $expected)"

awk -v rt="$cli_rt" -v p="$projects" -v ms="$cli_ms" -v d="$delay" -v t="$threads" -v peak="$peak" \
    -v serial="$serial_ms" 'BEGIN {
    per = rt / p
    printf "round trips per project %.1f, target <= 30 %s\n", per, per <= 30 ? "[ok]" : "[MISS]"
    ideal = rt * d / t
    printf "wall %.2f s, target <= 1.2 x %d round trips x %g ms / %d threads = %.2f s %s (peak threads in the process: %d)\n",
        ms / 1000, rt, d, t, 1.2 * ideal / 1000, ms <= 1.2 * ideal ? "[ok]" : "[MISS]", peak - 1
    measured = rt * serial / t
    printf "with a round trip as long as slowfs takes (%.3f ms): %.2f s, wall %.2fx of it\n", serial, measured / 1000, ms / measured
}'
[ "$marked" = "$expected" ] || { echo "vbfleet-cli marked $marked, the generator expects $expected" >&2; exit 1; }
