#!/bin/sh
# The checks CI runs over the sources; fails on any finding or difference.
#
#     sh scripts/lint.sh           clang-tidy, then clang-format
#     sh scripts/lint.sh tidy      clang-tidy (.clang-tidy) over every source
#                                  of src/, tests/ and tools/
#     sh scripts/lint.sh format    clang-format --dry-run -Werror over every
#                                  tracked *.cpp and *.h
#     sh scripts/lint.sh --fix     applies the fixes clang-tidy can make; the
#                                  bugprone family's are left to a person, as
#                                  they point at code that may be meant
#
# clang-tidy reads the compile database of the dev-tidy preset (built into
# $BUILD_DIR, default build-tidy; only the moc outputs are built). Sources
# only the Windows program compiles are checked against the database of the
# cross build ($WINDOWS_BUILD_DIR, default build-windows, made by
# scripts/windows.sh) when there is one. JOBS clang-tidy at a time (default:
# all cores).
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-all}
build=${BUILD_DIR:-build-tidy}
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
jobs=${JOBS:-$(nproc)}

case "$mode" in
all | tidy | format | --fix) ;;
*)
    echo "usage: $0 [tidy|format|--fix]" >&2
    exit 2
    ;;
esac

packages="clang clang-tidy clang-tools clang-format cmake ninja-build qt6-base-dev libicu-dev libgl-dev"
. scripts/packages.sh
missing=$(missing_packages $packages)
if [ -n "$missing" ]; then
    require_root "$0" "$missing"
    install_packages $missing
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The source files a compile database names, one a line, relative to root.
database_files() {
    sed -n 's/^ *"file": "\(.*\)",*$/\1/p' "$1" | sed "s|^$root/||" | sort -u
}

# clang reads the cross build's commands as the same target, with the C++
# library of the cross compiler (clang does not find it by itself).
mingw_cxx=x86_64-w64-mingw32-g++-posix
mingw_options() {
    printf -- '--extra-arg=--target=x86_64-w64-mingw32'
    "$mingw_cxx" -xc++ -E -v /dev/null 2>&1 | sed -n '/^#include <...>/,/^End/p' | grep '/include/c++' |
        while read -r dir; do printf ' --extra-arg=-isystem%s' "$dir"; done
}

# Runs clang-tidy over the files on stdin against the database in $1, each
# file's output in a log of its own. $2: export the fixes when not empty;
# $3: an option added to clang-tidy's when not empty; $4: more of them, a
# word list.
run_tidy() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    xargs -r -P "$jobs" -n 1 sh -c '
        work=$0 database=$1 root=$2 fix=$3 option=$4 extra=$5 file=$6
        name=$(printf "%s" "$file" | tr / _)
        clang-tidy -p "$database" --quiet "--header-filter=^$root/(src|tests|tools|bench)/" \
            ${fix:+"--export-fixes=$work/fixes/$name.yaml"} ${option:+"$option"} $extra \
            "$file" >"$work/tidy/$name.log" 2>&1 || echo "$file" >>"$work/failed"' \
        "$work" "$1" "$root" "$2" "$3" "$4"
}

tidy() {
    # The compile database, and the moc outputs that tests include.
    cmake --preset dev-tidy -B "$build" >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log"
        exit 1
    }
    cmake --build "$build" --target autogen --parallel "$jobs" >"$work/autogen.log" 2>&1 || {
        cat "$work/autogen.log"
        exit 1
    }

    git ls-files 'src/*.cpp' 'tests/*.cpp' 'tools/*.cpp' | sort >"$work/sources"
    database_files "$build/compile_commands.json" >"$work/linux"
    # The fuzz targets are built by clang alone (scripts/fuzz.sh); clang-tidy
    # borrows a neighbour's compile command for them.
    grep '^tests/fuzz/' "$work/sources" >"$work/fuzz" || true
    sort -u "$work/linux" "$work/fuzz" | comm -12 - "$work/sources" >"$work/checked"
    comm -23 "$work/sources" "$work/checked" >"$work/rest"

    mkdir -p "$work/fixes" "$work/tidy"
    : >"$work/windows"
    fix=""
    only=""
    if [ "$mode" = --fix ]; then
        fix=1
        only="--checks=-bugprone-*"
    fi
    run_tidy "$build" "$fix" "$only" "" <"$work/checked"

    # The Windows stand-in is built by the cross compiler alone (see
    # tools/CMakeLists.txt), so no database names it.
    stand_in=tools/fakevb-win32.cpp
    if grep -qx "$stand_in" "$work/rest" && command -v "$mingw_cxx" >/dev/null; then
        sed -i "\|^$stand_in\$|d" "$work/rest"
        echo "$stand_in" >>"$work/windows"
        # shellcheck disable=SC2046 # the options are a word list
        clang-tidy --quiet "--header-filter=^$root/(src|tests|tools|bench)/" \
            ${fix:+"--export-fixes=$work/fixes/stand-in.yaml"} ${only:+"$only"} "$stand_in" -- \
            -std=c++17 -municode $(mingw_options | sed 's/--extra-arg=//g') >"$work/tidy/stand-in.log" 2>&1 ||
            echo "$stand_in" >>"$work/failed"
    fi

    : >"$work/unchecked"
    if [ -s "$work/rest" ]; then
        if [ -f "$windows_build/compile_commands.json" ]; then
            database_files "$windows_build/compile_commands.json" | comm -12 - "$work/rest" >>"$work/windows"
            sort "$work/windows" | comm -23 "$work/rest" - >"$work/unchecked"
            run_tidy "$windows_build" "$fix" "$only" "$(mingw_options)" <"$work/windows"
        else
            cp "$work/rest" "$work/unchecked"
        fi
    fi

    if [ "$mode" = --fix ]; then
        clang-apply-replacements "$work/fixes"
        echo "lint.sh: clang-tidy fixes applied; run sh scripts/lint.sh tidy for what is left"
        return 0
    fi

    # A finding in a header is reported by every file that includes it.
    cat "$work"/tidy/*.log 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' |
        grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' | sed "s|^$root/||" | sort -u >"$work/findings" || true
    if [ -s "$work/unchecked" ]; then
        echo "lint.sh: no compile command for (not checked):"
        sed 's/^/    /' "$work/unchecked"
    fi
    if [ -s "$work/failed" ] || [ -s "$work/findings" ]; then
        cat "$work/findings"
        # A file that failed without a finding (a crash, a bad command).
        sort -u "$work/failed" 2>/dev/null | while read -r file; do
            log="$work/tidy/$(printf '%s' "$file" | tr / _).log"
            grep -q -E ': (warning|error): ' "$log" || cat "$log"
        done
        echo "lint.sh: clang-tidy: $(wc -l <"$work/findings") findings:"
        grep -oE '\[[a-z]+-[a-z0-9.-]+' "$work/findings" | tr -d '[' | sort | uniq -c | sort -rn
        return 1
    fi
    echo "lint.sh: clang-tidy: clean ($(cat "$work/checked" "$work/windows" 2>/dev/null | wc -l) files)"
}

format() {
    git ls-files '*.cpp' '*.h' >"$work/formatted"
    xargs -r sh -c 'clang-format --dry-run -Werror "$@" 2>&1 || :' sh <"$work/formatted" |
        sed 's/\x1b\[[0-9;]*m//g' >"$work/format.log"
    if grep -q ': error: ' "$work/format.log"; then
        grep ': error: ' "$work/format.log" | sed "s|^$root/||" | cut -d: -f1 | sort | uniq -c |
            awk '{ printf "    %s (%d)\n", $2, $1 }'
        echo "lint.sh: clang-format: $(grep -c ': error: ' "$work/format.log") places in $(grep ': error: ' "$work/format.log" | cut -d: -f1 | sort -u | wc -l) files differ (clang-format -i FILE... formats them)"
        return 1
    fi
    echo "lint.sh: clang-format: clean ($(wc -l <"$work/formatted") files)"
}

case "$mode" in
tidy | --fix)
    tidy
    ;;
format)
    format
    ;;
all)
    status=0
    tidy || status=1
    format || status=1
    exit $status
    ;;
esac
