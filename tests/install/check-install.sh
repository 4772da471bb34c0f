#!/bin/sh
# Installs a build into a scratch prefix and checks what a desktop reads of
# it: the programs, the menu entry, the compile list type, the icons and the
# software centre's description.
#
#     check-install.sh BUILD_DIR
set -eu

build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT INT TERM

cmake --install "$build" --prefix "$prefix" > /dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
share=$prefix/share
for f in bin/vbfleet bin/vbfleet-cli share/applications/vbfleet.desktop share/mime/packages/vbfleet.xml \
         share/metainfo/org.vbfleet.VBFleet.metainfo.xml share/icons/hicolor/scalable/apps/vbfleet.svg; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x$size/apps/vbfleet.png
    [ -s "$png" ] || fail "no ${size}x$size icon"
    # The PNG header holds the width and height as 4-byte numbers at 16 and 20.
    width=$(od -An -tu1 -j16 -N4 "$png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
    [ "$width" = "$size" ] || fail "the ${size}x$size icon is $width wide"
done

desktop-file-validate "$share/applications/vbfleet.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.vbfleet.VBFleet.metainfo.xml" || fail "appstreamcli validate"
grep -q '^MimeType=application/x-vbfleet-bset;$' "$share/applications/vbfleet.desktop" || fail "the entry lacks the list type"
grep -q 'type="application/x-vbfleet-bset"' "$share/mime/packages/vbfleet.xml" || fail "the type is not declared"
grep -q 'pattern="\*.bset"' "$share/mime/packages/vbfleet.xml" || fail "the type lacks *.bset"
if command -v update-mime-database > /dev/null 2>&1; then
    update-mime-database "$share/mime" || fail "update-mime-database"
    grep -q 'application/x-vbfleet-bset' "$share/mime/globs2" || fail "*.bset is not in the type database"
fi
"$prefix/bin/vbfleet-cli" --version > /dev/null || fail "the installed vbfleet-cli does not start"
echo "installed files pass"
