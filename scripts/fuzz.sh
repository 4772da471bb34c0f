#!/bin/sh
# Builds the fuzz targets with clang (coverage, address and undefined-
# behaviour sanitizers) and runs each of them for SECONDS, all at once.
#
#     sh scripts/fuzz.sh [SECONDS]     (default 60)
#
# The corpus grows in $BUILD_DIR/corpus/<target> (seeded from
# tests/fuzz/corpus), findings land in $BUILD_DIR/findings/, logs in
# $BUILD_DIR/logs/. Exits nonzero when a target found something.
set -eu

cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${BUILD_DIR:-build-fuzz}
targets="fuzz_compilelist fuzz_projectfile fuzz_compileroutput"

packages="clang libclang-rt-14-dev cmake ninja-build qt6-base-dev libicu-dev"
. scripts/packages.sh
missing=$(missing_packages $packages)
if [ -n "$missing" ]; then
    require_root "$0" "$missing"
    install_packages $missing
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVBFLEET_FUZZ=ON -DBUILD_TESTING=OFF -DVBFLEET_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --parallel --target $targets

mkdir -p "$build/logs" "$build/findings"
for t in $targets; do
    mkdir -p "$build/corpus/$t"
    cp -n tests/fuzz/corpus/"${t#fuzz_}"/* "$build/corpus/$t/" 2>/dev/null || true
done

# Leaks are reported by the sanitizer builds of the test suites; here the
# process-wide caches of Qt would be taken for leaks of the first input.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
pids=""
for t in $targets; do
    "$build/tests/fuzz/$t" "$build/corpus/$t" -dict=tests/fuzz/vbp.dict -max_total_time="$seconds" \
        -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$t-" >"$build/logs/$t.log" 2>&1 &
    pids="$pids $!"
done

failed=0
set -- $pids
for t in $targets; do
    if ! wait "$1"; then
        failed=1
    fi
    shift
    log="$build/logs/$t.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    corpus=$(find "$build/corpus/$t" -type f | wc -l)
    if grep -q -e '^==[0-9]*==ERROR' -e 'runtime error' -e 'deadly signal' -e 'timeout after' "$log"; then
        status="FOUND SOMETHING (see $log)"
        failed=1
    else
        status=clean
    fi
    printf '%-20s %10s inputs  cov %6s  ft %6s  corpus %5s  peak %5s MB  %s\n' \
        "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "${rss:-?}" "$status"
done
exit $failed
