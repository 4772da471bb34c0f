#!/bin/sh
# Installs what is missing (Debian 12, as root), builds, then runs the
# program ("run"), the tests ("test"), or makes the Debian package
# ("package": build/vbfleet_<version>_amd64.deb).
set -eu

cd "$(dirname "$0")/.."
mode=${1:-run}
shift || true

packages="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-l10n-tools libicu-dev libgl-dev fonts-noto-cjk qt6-translations-l10n"
# The tests also run the Windows stand-in compiler through Wine (about 1 GB
# installed), so only they bring the cross compiler and Wine.
if [ "$mode" = test ]; then
    packages="$packages g++-mingw-w64-x86-64-posix wine desktop-file-utils appstream shared-mime-info"
fi
# The package's dependencies are read off the programs' links.
if [ "$mode" = package ]; then
    packages="$packages dpkg-dev file"
fi

. scripts/packages.sh
missing=$(missing_packages $packages)
if [ -n "$missing" ]; then
    require_root "$0" "$missing"
    install_packages $missing
fi

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel

case "$mode" in
run)
    exec "$build/src/vbfleet" "$@"
    ;;
test)
    cd "$build"
    exec ctest --output-on-failure --parallel "$(nproc)" "$@"
    ;;
package)
    cd "$build"
    cpack -G DEB
    ;;
*)
    echo "usage: $0 [run|test|package]" >&2
    exit 2
    ;;
esac
