#!/bin/sh
# Cross-builds the Windows program on Debian 12 (as root) with mingw-w64.
#   sh scripts/windows.sh build   Qt for Windows (once, cached), vbfleet, the
#                                 test suites and build-windows/dist/ + zip
#   sh scripts/windows.sh test    the same, then runs the test suites in Wine
#   sh scripts/windows.sh smoke   the same as build, then opens the window
#                                 under Xvfb and Wine and takes a screenshot
#   sh scripts/windows.sh qt      only the cached Qt for Windows
# Environment: VBFLEET_CACHE (cache root, default /var/cache/vbfleet),
# BUILD_DIR (default build-windows), JOBS (default: all cores).
set -eu

cd "$(dirname "$0")/.."
src=$(pwd)
mode=${1:-build}
shift || true

cache_root=${VBFLEET_CACHE:-/var/cache/vbfleet}
build=${BUILD_DIR:-build-windows}
jobs=${JOBS:-$(nproc)}
toolchain=$src/cmake/mingw-w64-x86_64.cmake
mkdir -p "$build/logs"
build=$(cd "$build" && pwd)
logs=$build/logs

fail() {
    echo "windows.sh: $1 failed, see $2" >&2
    exit 1
}

# Runs a step with its output in a log file of its own; one line on failure.
step() {
    name=$1
    log=$2
    shift 2
    echo "windows.sh: $name"
    "$@" >"$log" 2>&1 || fail "$name" "$log"
}

# --- packages --------------------------------------------------------------
packages="g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xvfb xauth cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-translations-l10n zip fonts-noto-cjk imagemagick xdotool nsis"
. scripts/packages.sh
missing=$(missing_packages $packages)
if [ -n "$missing" ]; then
    require_root windows.sh "$missing"
    step "installing$missing" "$logs/packages.log" install_packages $missing
fi

# --- Qt for Windows ----------------------------------------------------------
# qtbase comes from Debian's own source package of the same version as the
# installed host tools (moc, rcc, uic), which the cross build reuses.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_options="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
 -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
 -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
 -DFEATURE_concurrent=OFF -DFEATURE_openssl=OFF -DFEATURE_tabletevent=OFF
 -DFEATURE_icu=OFF"
qt_key=$(printf '%s\n%s\n%s\n' "$qt_version" "$qt_options" "$(x86_64-w64-mingw32-g++-posix -dumpfullversion)" |
    cat - "$toolchain" | sha256sum | cut -c1-12)
qt_upstream=${qt_version%%+*}
qt_prefix=$cache_root/qt-$qt_upstream-mingw64-$qt_key

ensure_deb_src() {
    apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:' && return 0
    # A deb-src entry with the same archives as the system's binary entries.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            >/etc/apt/sources.list.d/vbfleet-deb-src.sources
    elif [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list \
            >/etc/apt/sources.list.d/vbfleet-deb-src.list
    fi
    apt-get -o DPkg::Lock::Timeout=900 update -qq
}

build_qt() {
    mkdir -p "$cache_root"
    work=$(mktemp -d "$cache_root/.qt-build.XXXXXX")
    trap 'rm -rf "$work"' EXIT INT TERM
    step "Qt source: deb-src entry" "$logs/qt-source.log" ensure_deb_src
    step "Qt source: apt-get source qt6-base=$qt_version" "$logs/qt-source.log" \
        sh -c "cd '$work' && apt-get source -qq qt6-base='$qt_version'"
    qtsrc=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -n "$qtsrc" ] || fail "Qt source: unpacking" "$logs/qt-source.log"
    # shellcheck disable=SC2086 # the options are a word list
    step "Qt: configure" "$logs/qt-configure.log" \
        cmake -S "$qtsrc" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" $qt_options
    step "Qt: build (-j$jobs, takes about half an hour on 2 cores)" "$logs/qt-build.log" \
        nice cmake --build "$work/build" --parallel "$jobs"
    step "Qt: install" "$logs/qt-install.log" \
        env DESTDIR="$work/stage" cmake --install "$work/build"
    # Licence texts and Qt's Japanese translations travel with the libraries.
    mkdir -p "$work/stage$qt_prefix/licenses" "$work/stage$qt_prefix/translations"
    cp "$qtsrc"/LICENSES/*.txt "$work/stage$qt_prefix/licenses/"
    cp "$qtsrc/debian/copyright" "$work/stage$qt_prefix/licenses/copyright.txt"
    cp /usr/share/qt6/translations/qtbase_ja.qm "$work/stage$qt_prefix/translations/"
    # Only a complete install becomes the cache entry.
    mv "$work/stage$qt_prefix" "$qt_prefix" || fail "Qt: moving into the cache" "$logs/qt-install.log"
    rm -rf "$work"
    trap - EXIT INT TERM
}

if [ ! -d "$qt_prefix" ]; then
    mkdir -p "$cache_root"
    # One build at a time per cache; a second caller waits and then reuses it.
    exec 9>"$cache_root/.lock"
    flock 9
    [ -d "$qt_prefix" ] || build_qt
    flock -u 9
fi
echo "windows.sh: Qt for Windows in $qt_prefix"
[ "$mode" = qt ] && exit 0

# --- Wine ----------------------------------------------------------------------
# The build runs a program of its own (the icon's drawing) and the tests run
# theirs in this prefix; they find Qt and the runtime through Wine's path.
mingw_runtime="/usr/lib/gcc/x86_64-w64-mingw32/$(x86_64-w64-mingw32-g++-posix -dumpversion) /usr/x86_64-w64-mingw32/lib"
wineprefix=$build/wineprefix
export WINEPREFIX="$wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPATH=""
for dir in "$qt_prefix/bin" $mingw_runtime; do
    WINEPATH="$WINEPATH${WINEPATH:+;}Z:$(printf '%s' "$dir" | tr / '\\')"
done
export WINEPATH

make_prefix() {
    wineboot --init
    # Wine passes no QT_ variables from Linux; a value set inside the prefix
    # reaches every program started there.
    wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f
    wineserver -w
    touch "$wineprefix/.vbfleet-ready"
}
if [ ! -f "$wineprefix/.vbfleet-ready" ]; then
    rm -rf "$wineprefix"
    step "Wine: creating the prefix $wineprefix" "$logs/wineprefix.log" make_prefix
fi
# The configure keeps this script's path; the script holds what Wine needs.
cat >"$build/wine-run.sh" <<EOF
#!/bin/sh
# Written by scripts/windows.sh: runs a Windows program of this build in Wine.
export WINEPREFIX='$wineprefix' WINEPATH='$WINEPATH' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
exec wine "\$@"
EOF

# --- vbfleet -----------------------------------------------------------------
step "vbfleet: configure" "$logs/configure.log" \
    "$qt_prefix/bin/qt-cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
    -DVBFLEET_BENCH=OFF \
    -DVBFLEET_WINDOWS_RUNNER="sh;$build/wine-run.sh" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="sh;$src/cmake/wine-test.sh;$wineprefix"
step "vbfleet: build" "$logs/build.log" nice cmake --build "$build" --parallel "$jobs"

# --- the folder a user unzips --------------------------------------------------
version=$(sed -n 's/^project(vbfleet VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
dist=$build/dist/vbfleet

# The DLLs a Windows program needs from Qt and the compiler's runtime, found
# by following the import tables; system DLLs are not in these folders.
dll_search="$qt_prefix/bin $mingw_runtime"
copy_dependencies() {
    todo="$*"
    while [ -n "$todo" ]; do
        next=""
        for binary in $todo; do
            for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
                [ -e "$dist/$dll" ] && continue
                for dir in $dll_search; do
                    if [ -f "$dir/$dll" ]; then
                        cp "$dir/$dll" "$dist/$dll"
                        next="$next $dist/$dll"
                        break
                    fi
                done
            done
        done
        todo=$next
    done
}

assemble_dist() {
    rm -rf "$build/dist"
    mkdir -p "$dist/platforms" "$dist/styles" "$dist/translations" "$dist/licenses"
    cp "$build/src/vbfleet.exe" "$build/src/cli/vbfleet-cli.exe" "$dist/"
    cp "$qt_prefix/plugins/platforms/qwindows.dll" "$dist/platforms/"
    cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
    copy_dependencies "$dist"/*.exe "$dist"/platforms/*.dll "$dist"/styles/*.dll
    x86_64-w64-mingw32-strip --strip-debug "$dist"/*.exe "$dist"/*.dll "$dist"/*/*.dll
    cp "$qt_prefix/translations/qtbase_ja.qm" "$dist/translations/"
    # Qt looks for its plugins and translations beside the program.
    printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$dist/qt.conf"
    cp "$src/README.md" "$dist/README.md"
    mkdir -p "$dist/licenses/Qt" "$dist/licenses/mingw-w64"
    cp "$qt_prefix"/licenses/* "$dist/licenses/Qt/"
    for doc in gcc-mingw-w64-base mingw-w64-common; do
        [ -f "/usr/share/doc/$doc/copyright" ] && cp "/usr/share/doc/$doc/copyright" "$dist/licenses/mingw-w64/$doc.txt"
    done
    # A step that failed inside this function does not stop it: check what
    # the zip must hold before making it.
    for part in vbfleet.exe vbfleet-cli.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll \
        translations/qtbase_ja.qm qt.conf README.md; do
        [ -f "$dist/$part" ] || {
            echo "windows.sh: $part is missing from $dist" >&2
            return 1
        }
    done
    zip_file=$build/vbfleet-$version-win64.zip
    rm -f "$zip_file"
    (cd "$build/dist" && zip -qr9 "$zip_file" vbfleet)
}
step "dist: $build/dist/vbfleet and vbfleet-$version-win64.zip" "$logs/dist.log" assemble_dist

# --- the installer -------------------------------------------------------------
# make_installer VERSION FOLDER SETUP [MAKENSIS OPTIONS...]: SETUP installs
# FOLDER; its uninstaller deletes FOLDER's files and folders by name.
make_installer() {
    inst_version=$1
    inst_folder=$2
    inst_setup=$3
    shift 3
    mkdir -p "$build/installer"
    inst_list=$build/installer/$(basename "${inst_setup%.exe}")-uninstall.nsh
    # Deepest first, so that each folder is empty when its turn comes.
    (cd "$inst_folder" && {
        find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|    Delete "$INSTDIR\\&"|'
        find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|    RMDir "$INSTDIR\\&"|'
    }) >"$inst_list"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$inst_version" -DDIST="$inst_folder" \
        -DUNINSTALL_FILES="$inst_list" -DSIZE_KB="$(du -sk "$inst_folder" | cut -f1)" \
        -DICON="$build/src/vbfleet.ico" -DOUTFILE="$inst_setup" "$@" "$src/data/windows/vbfleet.nsi"
}
setup=$build/vbfleet-$version-win64-setup.exe
step "installer: vbfleet-$version-win64-setup.exe" "$logs/installer.log" make_installer "$version" "$dist" "$setup"

case "$mode" in
build)
    exit 0
    ;;
test | smoke) ;;
*)
    echo "usage: $0 [build|test|smoke|qt]" >&2
    exit 2
    ;;
esac

# A Japanese locale of our own makes Wine's ANSI code page 932 for the tests
# that need it, without touching the system's locales.
if [ ! -d "$build/locale/ja_JP.UTF-8" ]; then
    mkdir -p "$build/locale"
    step "locale ja_JP.UTF-8" "$logs/locale.log" localedef -i ja_JP -f UTF-8 "$build/locale/ja_JP.UTF-8"
fi

if [ "$mode" = smoke ]; then
    # The window as a user sees it (a display and the windows platform),
    # and a second start that hands over to it and ends.
    cat >"$build/smoke.sh" <<EOF
set -u
export LANG=ja_JP.UTF-8 LOCPATH="$build/locale"
wine "$dist/vbfleet.exe" -platform windows &
for i in \$(seq 1 60); do xdotool search --name '^VB Fleet\$' >/dev/null 2>&1 && break; sleep 0.5; done
sleep 3
xdotool search --name '^VB Fleet\$' >/dev/null 2>&1 || { echo "no window titled VB Fleet"; wineserver -k; exit 1; }
import -window root "$build/smoke.png"
timeout 60 wine "$dist/vbfleet.exe" -platform windows
status=\$?
echo "second start ended with \$status"
wineserver -k
exit \$status
EOF
    xvfb-run -a -s "-screen 0 1280x800x24" sh "$build/smoke.sh" || fail "smoke test" "$build/smoke.sh"
    echo "windows.sh: screenshot in $build/smoke.png"
    exit 0
fi

cd "$build"
set +e
ctest --output-on-failure --parallel "$jobs" "$@"
status=$?
wineserver -k 2>/dev/null
exit $status
