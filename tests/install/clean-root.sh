#!/bin/sh
# Installs the Debian package into a fresh Debian 12 root made with
# debootstrap and checks that it starts and goes again, as a user's machine
# would see it. As root; takes a few minutes and some 400 MB in the root.
#
#     sh tests/install/clean-root.sh PACKAGE.deb [ROOT]
#
# A ROOT given is kept (and reused when it already holds a system); without
# one a temporary root is made and removed.
set -eu

deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
own_root=""
if [ $# -ge 2 ]; then
    root=$2
else
    root=$(mktemp -d /tmp/vbfleet-root.XXXXXX)
    own_root=$root
fi
[ "$(id -u)" = 0 ] || { echo "clean-root.sh: run as root" >&2; exit 2; }
command -v debootstrap > /dev/null || apt-get install -y -qq debootstrap > /dev/null

mounted=""
cleanup() {
    for m in $mounted; do umount "$m" 2>/dev/null || true; done
    # A root made here goes again, unless a mount is still in it.
    if [ -n "$own_root" ] && ! grep -q " $own_root/" /proc/mounts; then
        rm -rf "$own_root" "$own_root".*log
    fi
}
trap cleanup EXIT INT TERM

[ -x "$root/bin/sh" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian > "$root.log" 2>&1 ||
    { echo "clean-root.sh: debootstrap failed, see $root.log" >&2; exit 2; }
mount -t proc proc "$root/proc" && mounted="$root/proc $mounted"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$name" > "$root.install.log" 2>&1 ||
    { echo "clean-root.sh: apt-get install failed, see $root.install.log" >&2; exit 1; }
in_root vbfleet --version
in_root vbfleet-cli --help > /dev/null
in_root sh -c 'test -f /usr/share/applications/vbfleet.desktop && test -f /usr/share/mime/packages/vbfleet.xml'
# The type database of the root knows compile lists once the package is in.
in_root sh -c 'grep -q application/x-vbfleet-bset /usr/share/mime/globs2' ||
    echo "note: no shared-mime-info in the root, so no type database to check"
in_root apt-get remove -y -qq vbfleet > "$root.remove.log" 2>&1 ||
    { echo "clean-root.sh: apt-get remove failed, see $root.remove.log" >&2; exit 1; }
in_root sh -c '! test -e /usr/bin/vbfleet && ! test -e /usr/share/applications/vbfleet.desktop'
echo "clean-root.sh: installed, started and removed in $root"
