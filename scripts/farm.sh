#!/bin/sh
# A Buildbot farm on this machine (Debian 12, as root to install what is
# missing), on the loopback interface only, in a temporary folder:
#
#   sh scripts/farm.sh demo [--workers N] [--compiler PATH] LIST
#       a master and N workers (default 3), one farm build of LIST with the
#       compiler (default: the stand-in), which unit ran on which worker and
#       each project's result; exit 0 when every project was built, 1 when
#       not, 2 on a set-up error (one line naming the step and its log file)
#   sh scripts/farm.sh test
#       the demo on a generated tree of two chains and loose projects, one of
#       which fails, checked: each project built once, dependencies first,
#       units on two workers or more, the failure failing its unit and the
#       farm build, a lost worker costing only its unit, a second farm
#       build of the list waiting for the first, nothing left running, also
#       after an interrupt
#   sh scripts/farm.sh bench
#       12 independent units of projects that take 5 s each, with 1 and with
#       4 workers: the farm build's wall time and the speed-up
#
# Results are read from the master's database. Every process the demo starts
# carries VBFLEET_FARM_RUN=<its folder> in its environment; whatever still
# carries it when the demo ends (also on Ctrl+C, SIGTERM or SIGHUP) is ended
# by its process id. BUILD_DIR picks the build (default build/); FARM_REPORT
# and FARM_LOG name files that get the demo's results as JSON and the farm's
# compile.log; FARM_TMPDIR the folder the temporary folder goes in;
# FARM_KEEP=1 keeps that folder (the master's and workers' logs) for a look;
# FARM_ALSO names further farms of the same list on the demo's master.
set -eu

cd "$(dirname "$0")/.."
repo=$(pwd)
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
py=/usr/bin/python3
tool="$repo/integrations/buildbot/farm_tool.py"
farm_name=demo
master_pass=vbfleet-demo

usage() {
    echo "usage: sh scripts/farm.sh demo [--workers N] [--compiler PATH] LIST | test | bench" >&2
    exit 2
}

# A set-up step that failed: one line, and exit 2. A log in the run's
# folder, which goes with the run, is kept beside it.
setup_failed() {
    log=$2
    if [ -n "${run_dir:-}" ] && [ -f "$log" ]; then
        case "$log" in
        "$run_dir"/*)
            cp "$log" "$run_dir.log"
            log="$run_dir.log"
            ;;
        esac
    fi
    echo "farm.sh: $1 failed, see $log" >&2
    exit 2
}

# buildbot and buildbot-worker from Debian; the program and the stand-in
# compiler built when they are not.
prepare() {
    . "$repo/scripts/packages.sh"
    missing=$(missing_packages buildbot buildbot-worker)
    if [ ! -x "$build/src/cli/vbfleet-cli" ] || [ ! -x "$build/tools/fakevb" ]; then
        missing="$missing$(missing_packages build-essential cmake ninja-build pkg-config qt6-base-dev libicu-dev libgl-dev)"
    fi
    if [ -n "$missing" ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "farm.sh: install failed: missing packages:$missing (run as root, or install them with apt-get)" >&2
            exit 2
        fi
        prep_log=$(mktemp "${TMPDIR:-/tmp}/vbfleet-farm-install.XXXXXX")
        install_packages $missing >"$prep_log" 2>&1 || setup_failed "install of$missing" "$prep_log"
        rm -f "$prep_log"
    fi
    if [ ! -x "$build/src/cli/vbfleet-cli" ] || [ ! -x "$build/tools/fakevb" ]; then
        mkdir -p "$build"
        prep_log="$build/farm-build.log"
        if [ ! -f "$build/CMakeCache.txt" ]; then
            cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$prep_log" 2>&1 ||
                setup_failed "configure" "$prep_log"
        fi
        cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target vbfleet-cli fakevb >>"$prep_log" 2>&1 ||
            setup_failed "build" "$prep_log"
    fi
}

# The processes of this run's farm (or, with a trailing "/", of every run
# under a folder; with a worker's name, of that worker only), by the marks in
# their environment.
marked_processes() {
    "$py" "$tool" marked "$1" "${2:-}"
}

# Stops the master and the workers and ends whatever of theirs still runs:
# asked first, then ended by force.
cleanup() {
    if [ -n "${waiter:-}" ]; then
        kill -TERM "$waiter" 2>/dev/null || true
        waiter=
    fi
    [ -n "${run_dir:-}" ] && [ -d "$run_dir" ] || return 0
    for dir in "$run_dir"/worker-* "$run_dir/master"; do
        [ -f "$dir/twistd.pid" ] || continue
        kill -TERM "$(cat "$dir/twistd.pid")" 2>/dev/null || true
    done
    for signal in TERM KILL KILL; do
        tries=0
        while [ -n "$(marked_processes "$run_dir")" ] && [ $tries -lt 10 ]; do
            sleep 0.5
            tries=$((tries + 1))
        done
        for pid in $(marked_processes "$run_dir"); do
            kill -"$signal" "$pid" 2>/dev/null || true
        done
    done
    [ -n "${FARM_KEEP:-}" ] || rm -rf "$run_dir"
    run_dir=
}

interrupted() {
    trap - INT TERM HUP
    echo "farm.sh: interrupted; stopping the farm" >&2
    cleanup
    exit "$1"
}

free_port() {
    "$py" "$tool" free-port
}

# The waits on the master's database run in the background, so that a
# signal's trap runs at once; the program itself (no subshell between) is
# the waiter that the clean-up ends, and it carries the run's mark too.
# wait_for: N connected workers; farm_results: the farm build's end, then its
# results printed and the report written (exit 0 when every project of the
# plan was built, 1 when not, 2 when it did not end in time).
wait_for_workers() {
    VBFLEET_FARM_RUN="$run_dir" "$py" "$tool" wait-workers "$run_dir/master/state.sqlite" "$1" &
    waiter=$!
}

farm_results() {
    VBFLEET_FARM_RUN="$run_dir" "$py" "$tool" results "$run_dir/master/state.sqlite" "$farm_name" \
        "${FARM_TIMEOUT:-3600}" "${FARM_REPORT:-}" &
    waiter=$!
}

demo() {
    workers=3
    compiler=
    list=
    while [ $# -gt 0 ]; do
        case "$1" in
        --workers) [ $# -ge 2 ] || usage; workers=$2; shift 2 ;;
        --workers=*) workers=${1#*=}; shift ;;
        --compiler) [ $# -ge 2 ] || usage; compiler=$2; shift 2 ;;
        --compiler=*) compiler=${1#*=}; shift ;;
        -*) usage ;;
        *) [ -z "$list" ] || usage; list=$1; shift ;;
        esac
    done
    [ -n "$list" ] || usage
    case "$workers" in '' | *[!0-9]* | 0) usage ;; esac
    [ -f "$list" ] || { echo "farm.sh: no compile list '$list'" >&2; exit 2; }
    list=$(cd "$(dirname "$list")" && pwd)/$(basename "$list")

    prepare
    [ -n "$compiler" ] || compiler="$build/tools/fakevb"
    case "$compiler" in /*) ;; *) compiler="$(pwd)/$compiler" ;; esac
    [ -f "$compiler" ] || { echo "farm.sh: no compiler '$compiler'" >&2; exit 2; }

    trap 'interrupted 130' INT
    trap 'interrupted 143' TERM
    trap 'interrupted 129' HUP
    trap cleanup EXIT
    run_dir=$(mktemp -d "${FARM_TMPDIR:-${TMPDIR:-/tmp}}/vbfleet-farm.XXXXXX")
    logs="$run_dir/logs"
    mkdir -p "$logs"
    worker_port=$(free_port)
    change_port=$(free_port)
    names=
    i=1
    while [ $i -le "$workers" ]; do
        names="$names worker-$i"
        i=$((i + 1))
    done

    buildbot create-master "$run_dir/master" >"$logs/create-master.log" 2>&1 ||
        setup_failed "create-master" "$logs/create-master.log"
    # The farm's settings for master.cfg; paths as arguments, so that no
    # quoting can break them.
    "$py" -c 'import json, sys
a = sys.argv[1:]
json.dump({"module": a[1], "workers": a[2].split(), "password": a[3], "worker_port": int(a[4]),
           "change_port": int(a[5]), "name": a[6], "list": a[7], "cli": a[8], "compiler": a[9],
           "also": a[10].split()},
          open(a[0], "w"))' "$run_dir/master/farm.json" "$run_dir/master" "$names" "$master_pass" \
        "$worker_port" "$change_port" "$farm_name" "$list" "$build/src/cli/vbfleet-cli" "$compiler" \
        "${FARM_ALSO:-}"
    # As a shop sets up its master: the module beside master.cfg (so that no
    # compiled copy of it lands in the source tree).
    cp "$repo/integrations/buildbot/demo.cfg" "$run_dir/master/master.cfg"
    cp "$repo/integrations/buildbot/vbfleet_farm.py" "$run_dir/master/"
    buildbot checkconfig "$run_dir/master" >"$logs/checkconfig.log" 2>&1 ||
        setup_failed "checkconfig" "$logs/checkconfig.log"
    # The workers' settings (compiler path, log folder) in a home of their own.
    mkdir -p "$run_dir/home"
    VBFLEET_FARM_RUN="$run_dir" HOME="$run_dir/home" buildbot start "$run_dir/master" >"$logs/master.log" 2>&1 ||
        setup_failed "master start" "$run_dir/master/twistd.log"
    for name in $names; do
        buildbot-worker create-worker --umask=0o022 "$run_dir/$name" "127.0.0.1:$worker_port" "$name" \
            "$master_pass" >"$logs/create-$name.log" 2>&1 || setup_failed "create-worker $name" "$logs/create-$name.log"
        VBFLEET_FARM_RUN="$run_dir" VBFLEET_FARM_WORKER="$name" HOME="$run_dir/home" buildbot-worker start "$run_dir/$name" \
            >"$logs/$name.log" 2>&1 || setup_failed "worker start $name" "$run_dir/$name/twistd.log"
    done
    wait_for_workers "$workers"
    wait "$waiter" || setup_failed "worker connection" "$run_dir/master/twistd.log"
    waiter=

    echo "farm: $workers workers, list $list"
    buildbot sendchange --master "127.0.0.1:$change_port" --auth "vbfleet:$master_pass" --who farm.sh \
        --project vbfleet-farm --branch "$farm_name" --comments "demo" >"$logs/sendchange.log" 2>&1 ||
        setup_failed "sendchange" "$logs/sendchange.log"
    # In the background: a signal's trap runs at once, not after the wait.
    status=0
    farm_results
    wait "$waiter" || status=$?
    waiter=
    farm_log=$(ls "$run_dir"/master/vbfleet-logs/vbfleet-farm-$farm_name/*/compile.log 2>/dev/null | head -n 1)
    if [ -n "$farm_log" ]; then
        echo "compile.log of the farm: $(wc -l <"$farm_log") lines"
        [ -z "${FARM_LOG:-}" ] || cp "$farm_log" "$FARM_LOG"
    fi
    if [ $status -eq 2 ]; then
        setup_failed "farm build" "$run_dir/master/twistd.log"
    fi
    return $status
}

# A project of the generated trees: NAME TYPE FILE [LINE...], built into the
# tree's own bin folder.
write_project() {
    dir=$1
    name=$2
    type=$3
    file=$4
    shift 4
    mkdir -p "$dir/$name"
    {
        printf 'Type=%s\r\n' "$type"
        printf 'Module=modMain; modMain.bas\r\n'
        for line in "$@"; do
            printf '%s\r\n' "$line"
        done
        printf "'fakevb: tally ../tally/%s.txt\r\n" "$name"
        printf 'ExeName32="%s"\r\nPath32="..\\bin"\r\nName="%s"\r\n' "$file" "$name"
    } >"$dir/$name/$name.vbp"
    printf 'Attribute VB_Name = "modMain"\r\n' >"$dir/$name/modMain.bas"
}

reference() {
    printf 'Reference=*\\G{5A5A5A5A-0000-0000-0000-00000000000%s}#1.0#0#..\\BIN\\%s#%s' "$1" "$2" "${2%.*}"
}

# Ends what a failed check left of its demos, by process id.
end_demos() {
    for pid in $(marked_processes "$1/"); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$1"
}

farm_test() {
    prepare
    work=$(mktemp -d "${TMPDIR:-/tmp}/vbfleet-farm-test.XXXXXX")
    trap 'end_demos "$work"' EXIT
    # A hung farm fails the test in minutes, not in the demo's hour.
    export FARM_TIMEOUT="${FARM_TIMEOUT:-300}"
    tree="$work/tree"
    mkdir -p "$tree/tally" "$tree/bin"
    slow="'fakevb: sleep 1500"
    # Chain A: AppA uses MidA uses LibA; chain B: AppB uses LibB, and fails;
    # Solo1 and Solo2 use nothing. Listed dependents first.
    write_project "$tree" LibA OleDll LibA.dll "$slow"
    write_project "$tree" MidA OleDll MidA.dll "$slow" "$(reference 1 LibA.dll)"
    write_project "$tree" AppA Exe AppA.exe "$slow" "$(reference 2 MIDA.DLL)"
    write_project "$tree" LibB OleDll LibB.dll "$slow"
    write_project "$tree" AppB Exe AppB.exe "$slow" "$(reference 3 libb.dll)" "'fakevb: fail"
    write_project "$tree" Solo1 Exe Solo1.exe "$slow"
    write_project "$tree" Solo2 Exe Solo2.exe "$slow"
    # The list in a folder of its own, its keys relative to it, as a shop
    # keeps them on a shared drive.
    mkdir -p "$tree/lists"
    for name in AppA AppB Solo1 MidA LibB Solo2 LibA; do
        printf '..\\%s\\%s.vbp=%s\r\n' "$name" "$name" "$name"
    done >"$tree/lists/shop.bset"

    status=0
    FARM_TMPDIR="$work" FARM_REPORT="$work/report.json" FARM_LOG="$work/compile.log" \
        sh "$repo/scripts/farm.sh" demo --workers 3 "$tree/lists/shop.bset" >"$work/demo.out" 2>&1 || status=$?
    cat "$work/demo.out"
    if [ $status -ne 1 ]; then
        echo "farm test: the demo ended with $status, not 1 (a project fails)" >&2
        exit 1
    fi
    "$py" "$tool" check-demo "$work"
    [ -z "$(ls -d "$work"/vbfleet-farm.* 2>/dev/null)" ] || { echo "farm test: the demo left its folder" >&2; exit 1; }
    leftover_processes "$work" && { echo "farm test: processes of the demo still run" >&2; exit 1; }

    # A build machine lost in the middle of chain A: all of its processes
    # end at once. That unit is built again on another worker; the other
    # units are built once, as before.
    rm -f "$tree"/tally/* "$tree"/bin/*
    FARM_TMPDIR="$work" FARM_REPORT="$work/lost.json" \
        sh "$repo/scripts/farm.sh" demo --workers 3 "$tree/lists/shop.bset" >"$work/lost.out" 2>&1 &
    demo_pid=$!
    lost=
    waited=0
    while [ -z "$lost" ] && [ $waited -lt 240 ]; do
        sleep 0.5
        waited=$((waited + 1))
        for keys in "$work"/vbfleet-farm.*/worker-*/vbfleet-unit-demo/build/vbfleet-unit.txt; do
            if [ -f "$keys" ] && grep -q LibA "$keys"; then
                lost=${keys%/vbfleet-unit-demo/*}
                lost=${lost##*/}
            fi
        done
    done
    [ -n "$lost" ] || { kill -TERM "$demo_pid"; echo "farm test: chain A never started" >&2; exit 1; }
    sleep 1
    for pid in $(marked_processes "$work/" "$lost"); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    status=0
    wait "$demo_pid" || status=$?
    cat "$work/lost.out"
    [ $status -eq 1 ] || { echo "farm test: with a lost worker the demo ended with $status, not 1" >&2; exit 1; }
    "$py" "$tool" check-lost "$work" "$lost"
    leftover_processes "$work" && { echo "farm test: processes left after a lost worker" >&2; exit 1; }

    # A second farm build of the list asked for while the first runs: it
    # waits until the first has ended.
    rm -f "$tree"/tally/* "$tree"/bin/*
    FARM_TMPDIR="$work" FARM_REPORT="$work/twice.json" FARM_ALSO="$farm_name-again" \
        sh "$repo/scripts/farm.sh" demo --workers 3 "$tree/lists/shop.bset" >"$work/twice.out" 2>&1 &
    demo_pid=$!
    waited=0
    while ! grep -q "^farm: " "$work/twice.out" 2>/dev/null && [ $waited -lt 120 ]; do
        sleep 1
        waited=$((waited + 1))
    done
    sleep 2
    port=$("$py" -c 'import json, sys; print(json.load(open(sys.argv[1]))["change_port"])' \
        "$(ls "$work"/vbfleet-farm.*/master/farm.json | head -n 1)")
    # The same farm again, and another farm of the same list.
    for name in "$farm_name" "$farm_name-again"; do
        buildbot sendchange --master "127.0.0.1:$port" --auth "vbfleet:$master_pass" --who farm-test \
            --project vbfleet-farm --branch "$name" >/dev/null
    done
    status=0
    wait "$demo_pid" || status=$?
    cat "$work/twice.out"
    [ $status -eq 1 ] || { echo "farm test: asked twice, the demo ended with $status, not 1" >&2; exit 1; }
    "$py" "$tool" check-twice "$work"
    leftover_processes "$work" && { echo "farm test: processes left after two farm builds" >&2; exit 1; }

    # Interrupted while the units build: nothing may be left behind.
    # (SIGTERM: a script started in the background ignores SIGINT.)
    FARM_TMPDIR="$work" sh "$repo/scripts/farm.sh" demo --workers 2 "$tree/lists/shop.bset" >"$work/interrupted.out" 2>&1 &
    demo_pid=$!
    waited=0
    while ! grep -q "^farm: " "$work/interrupted.out" 2>/dev/null && [ $waited -lt 120 ]; do
        sleep 1
        waited=$((waited + 1))
    done
    sleep 3
    kill -TERM "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" && { echo "farm test: an interrupted demo ended with 0" >&2; exit 1; }
    if leftover_processes "$work"; then
        echo "farm test: processes left after an interrupt" >&2
        exit 1
    fi
    echo "farm test: passed"
}

# Whether a process of a demo under this folder still runs.
leftover_processes() {
    [ -n "$(marked_processes "$1/")" ]
}

farm_bench() {
    prepare
    work=$(mktemp -d "${TMPDIR:-/tmp}/vbfleet-farm-timing.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    tree="$work/tree"
    mkdir -p "$tree/tally" "$tree/bin"
    : >"$tree/bench.bset"
    i=1
    while [ $i -le 12 ]; do
        write_project "$tree" "Unit$i" Exe "Unit$i.exe" "'fakevb: sleep 5000"
        printf 'Unit%s\\Unit%s.vbp=Unit%s\r\n' $i $i $i >>"$tree/bench.bset"
        i=$((i + 1))
    done
    for workers in 1 4; do
        rm -f "$tree"/bin/*
        start=$(date +%s.%N)
        FARM_TMPDIR="$work" FARM_REPORT="$work/report-$workers.json" \
            sh "$repo/scripts/farm.sh" demo --workers "$workers" "$tree/bench.bset" >"$work/bench-$workers.out" 2>&1 ||
            { cat "$work/bench-$workers.out"; echo "farm bench: the demo with $workers workers failed" >&2; exit 1; }
        end=$(date +%s.%N)
        "$py" -c 'import json, sys; r = json.load(open(sys.argv[1])); print(r["farm"]["seconds"], float(sys.argv[3]) - float(sys.argv[2]))' \
            "$work/report-$workers.json" "$start" "$end" >"$work/time-$workers"
    done
    "$py" "$tool" bench-summary "$work"
}

mode=${1:-}
[ $# -gt 0 ] && shift
case "$mode" in
demo) demo "$@" ;;
test) farm_test ;;
bench) farm_bench ;;
*) usage ;;
esac
