#!/bin/sh
# Cross-builds the Windows program on Debian 12 (as root) with mingw-w64.
#   sh scripts/windows.sh build   Qt for Windows (once, cached), vbfleet, the
#                                 test suites, build-windows/dist/ + zip and
#                                 the setup program beside the zip
#   sh scripts/windows.sh test    the same, then runs the test suites in Wine
#   sh scripts/windows.sh smoke   the same as build, then opens the window
#                                 under Xvfb and Wine and takes a screenshot
#   sh scripts/windows.sh installer-test
#                                 the same as build, then the setup program's
#                                 install, association and uninstall in a
#                                 fresh Wine prefix under Xvfb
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
packages="g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xvfb xauth cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n zip fonts-noto-cjk imagemagick xdotool nsis"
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
test | smoke | installer-test) ;;
*)
    echo "usage: $0 [build|test|smoke|installer-test|qt]" >&2
    exit 2
    ;;
esac

# A Japanese locale of our own makes Wine's ANSI code page 932 for the tests
# that need it, without touching the system's locales.
if [ ! -d "$build/locale/ja_JP.UTF-8" ]; then
    mkdir -p "$build/locale"
    step "locale ja_JP.UTF-8" "$logs/locale.log" localedef -i ja_JP -f UTF-8 "$build/locale/ja_JP.UTF-8"
fi

# --- the installer under Wine --------------------------------------------------
# A fresh prefix of its own, with a user's settings and lists and VB6's claim
# on group files; an older version installed first, then this one over it,
# per machine: the files, the registry and the Start menu entry; a
# double-click on a compile list opens it in the window; the silent uninstall
# leaves the user's things. Then the same per user.
installer_test() {
    # Every check runs and counts; a failed one does not end the test.
    set +e
    t=$build/installer-test
    rm -rf "$t"
    mkdir -p "$t/user/Lists" "$t/user/Proj"
    # The installed program finds everything it needs in its own folder.
    unset WINEPATH
    export WINEPREFIX="$t/prefix"
    problems=0
    # printf, as echo would read the backslashes of registry paths.
    problem() {
        printf 'installer test: FAILED: %s\n' "$*"
        problems=$((problems + 1))
    }
    ok() {
        printf 'installer test: ok: %s\n' "$*"
    }
    w() {
        timeout 120 wine "$@"
    }
    # The data of one value (empty NAME: the key's default), nothing when
    # absent. reg writes in the console's code page: a Japanese one (932) has
    # the verbs' texts.
    reg_data() {
        if [ -n "$2" ]; then
            set -- "$1" /v "$2"
        else
            set -- "$1" /ve
        fi
        LANG=ja_JP.UTF-8 LOCPATH="$build/locale" w reg query "$@" 2>/dev/null | iconv -f CP932 -t UTF-8 |
            tr -d '\r' | sed -n 's/^    .*    REG_[A-Z_]*    //p'
    }
    expect_data() {
        actual=$(reg_data "$1" "$2")
        if [ "$actual" = "$3" ]; then ok "$1 ${2:-(default)} = $3"; else problem "$1 ${2:-(default)} is '$actual', not '$3'"; fi
    }
    expect_no_key() {
        if w reg query "$1" >/dev/null 2>&1; then problem "$1 is still there"; else ok "$1 is gone"; fi
    }
    expect_links() {
        links=$(find "$WINEPREFIX/drive_c/$1" -name 'VB Fleet.lnk' | wc -l)
        [ "$links" -eq "$2" ] && ok "$2 Start menu entries under $1" || problem "$links Start menu entries under $1, not $2"
    }
    # The program's files anywhere in the prefix, the uninstaller's copy too.
    expect_nothing_left() {
        found=$(find "$WINEPREFIX/drive_c" \( -iname 'vbfleet*.exe' -o -iname 'Qt6*.dll' -o -name 'VB Fleet.lnk' \
            -o -iname 'uninstall.exe' -o -iname 'Un_*.exe' \) | tr '\n' ' ')
        [ -z "$found" ] && ok "nothing of the program is left" || problem "left behind: $found"
    }
    win_path() {
        printf 'Z:%s' "$1" | tr / '\\'
    }
    # Runs the registry's QuietUninstallString and waits for the uninstaller,
    # which runs from a copy of itself, to remove its entry.
    quiet_uninstall() {
        quiet=$(reg_data "$1" QuietUninstallString)
        exe=${quiet#\"}
        exe=${exe%%\"*}
        # shellcheck disable=SC2086 # the options are words
        w "$exe" ${quiet#\""$exe"\"}
        for _ in $(seq 1 120); do
            w reg query "$1" >/dev/null 2>&1 || break
            sleep 0.5
        done
        sleep 1
    }
    # A double-click on the list Lists/$1.bset: the window opens it. Closed as
    # a user closes it, it remembers the list first among its recent files.
    # $2: the screenshot of the window with the list.
    open_by_association() {
        printf '..\\Proj\\App.vbp=App\r\n' >"$t/user/Lists/$1.bset"
        w start /unix "$t/user/Lists/$1.bset"
        for _ in $(seq 1 120); do xdotool search --name '^VB Fleet$' >/dev/null 2>&1 && break; sleep 0.5; done
        sleep 3
        if xdotool search --name '^VB Fleet$' >/dev/null 2>&1; then
            ok "a window titled VB Fleet opened on $1.bset"
            import -window root "$2"
        else
            problem "no window titled VB Fleet on $1.bset"
        fi
        w taskkill /im vbfleet.exe >/dev/null 2>&1
        recent="^RecentFiles=[^,]*Lists\\\\\\\\$1\\.bset"
        for _ in $(seq 1 60); do grep -q "$recent" "$t/user/vbfleet.ini" && break; sleep 0.5; done
        if grep -q "$recent" "$t/user/vbfleet.ini"; then
            ok "the window opened $1.bset (the first of RecentFiles)"
        else
            problem "$1.bset is not the first of the window's recent files: $(grep RecentFiles "$t/user/vbfleet.ini")"
        fi
        for _ in $(seq 1 60); do xdotool search --name '^VB Fleet$' >/dev/null 2>&1 || break; sleep 0.5; done
    }
    xvfb_pid=""
    trap 'wineserver -k 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT INT TERM
    # A display, so that the window opens as a user sees it.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$t/display" 2>"$t/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 1 50); do [ -s "$t/display" ] && break; sleep 0.2; done
    [ -s "$t/display" ] || { echo "installer test: Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$t/display")"

    w wineboot --init >"$t/wineboot.log" 2>&1
    uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VBFleet'
    user_uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VBFleet'
    # What the user has before: settings, a compile list and its project, and
    # VB6 owning group files.
    printf 'Type=Exe\r\nName="App"\r\nExeName32="App.exe"\r\n' >"$t/user/Proj/App.vbp"
    printf '[vbfleet]\r\nVBPath=C:/windows/notepad.exe\r\n' >"$t/user/vbfleet.ini"
    {
        w reg add 'HKCU\Environment' /v VBFLEET_SETTINGS /d "$(win_path "$t/user/vbfleet.ini")" /f
        w reg add 'HKCU\Software\vbfleet\vbfleet' /v Jobs /d 2 /f
        w reg add 'HKLM\Software\Classes\.vbg' /ve /d VisualBasic.ProjectGroup /f
        w reg add 'HKLM\Software\Classes\VisualBasic.ProjectGroup\shell\open\command' /ve /d '"C:\VB98\VB6.EXE" "%1"' /f
    } >"$t/setup.log" 2>&1
    wineserver -w

    # An older version with a file this one no longer has.
    cp -r "$dist" "$t/old-dist"
    echo old >"$t/old-dist/vbfleet-old.dll"
    make_installer 0.9.0 "$t/old-dist" "$t/vbfleet-0.9.0-win64-setup.exe" -DCOMPRESSOR=zlib >"$t/makensis.log" 2>&1 ||
        { echo "installer test: the older installer failed, see $t/makensis.log" >&2; return 1; }
    w "$t/vbfleet-0.9.0-win64-setup.exe" /S || problem "the older version's setup ended with $?"
    expect_data "$uninstall_key" DisplayVersion 0.9.0
    progdir=$WINEPREFIX/drive_c/Program\ Files/VB\ Fleet
    echo "the older version's log" >"$progdir/compile.log"

    w "$setup" /S || problem "setup /S ended with $?"
    # Exactly the zip's folder, and the uninstaller.
    if diff -r -x uninstall.exe -x compile.log "$dist" "$progdir" >"$t/files.diff"; then
        ok "the install folder holds the zip's files"
    else
        problem "the install folder differs from $dist (see $t/files.diff)"
    fi
    [ -f "$progdir/uninstall.exe" ] && ok "uninstall.exe is there" || problem "no uninstall.exe"
    # Each program with its icon (all six sizes) and version information, as
    # the resource compiler reads them back.
    for pair in "vbfleet.exe:VB Fleet" "vbfleet-cli.exe:VB Fleet command line"; do
        exe=${pair%%:*}
        x86_64-w64-mingw32-windres -i "$progdir/$exe" -O rc >"$t/$exe.rc" 2>&1
        if grep -q "VALUE \"FileDescription\", \"${pair#*:}\"\$" "$t/$exe.rc" &&
            grep -q "VALUE \"ProductName\", \"VB Fleet\"\$" "$t/$exe.rc" &&
            grep -q "VALUE \"ProductVersion\", \"$version\"\$" "$t/$exe.rc" &&
            grep -q "FILEVERSION $(echo "$version" | sed 's/\./, /g'), 0\$" "$t/$exe.rc" &&
            grep -q 'Has 6 elements' "$t/$exe.rc"; then
            ok "$exe: the icon and version information of ${pair#*:} $version"
        else
            problem "$exe: icon or version information missing (see $t/$exe.rc)"
        fi
    done
    [ -f "$progdir/compile.log" ] && ok "the earlier log stays over the upgrade" || problem "the upgrade lost compile.log"
    expect_data "$uninstall_key" DisplayName "VB Fleet"
    expect_data "$uninstall_key" DisplayVersion "$version"
    expect_data "$uninstall_key" Publisher "VB Fleet"
    expect_data "$uninstall_key" InstallLocation 'C:\Program Files\VB Fleet'
    expect_data "$uninstall_key" DisplayIcon '"C:\Program Files\VB Fleet\vbfleet.exe",0'
    expect_data "$uninstall_key" UninstallString '"C:\Program Files\VB Fleet\uninstall.exe" /AllUsers'
    expect_data "$uninstall_key" QuietUninstallString '"C:\Program Files\VB Fleet\uninstall.exe" /AllUsers /S'
    size=$(reg_data "$uninstall_key" EstimatedSize)
    [ "$((size))" -ge "$(du -sk "$dist" | cut -f1)" ] 2>/dev/null && ok "EstimatedSize $((size)) KB" ||
        problem "EstimatedSize '$size' is below the folder's size"
    expect_no_key "$user_uninstall_key"
    expect_data 'HKCR\.bset' "" VBFleet.CompileList
    expect_data 'HKCR\VBFleet.CompileList\shell\open' "" "開く"
    expect_data 'HKCR\VBFleet.CompileList\shell\open\command' "" '"C:\Program Files\VB Fleet\vbfleet.exe" "%1"'
    expect_data 'HKCR\VBFleet.CompileList\DefaultIcon' "" '"C:\Program Files\VB Fleet\vbfleet.exe",0'
    expect_data 'HKCR\.vbg' "" VisualBasic.ProjectGroup
    expect_data 'HKCR\SystemFileAssociations\.vbg\shell\VBFleet.Open' "" "開く"
    expect_data 'HKCR\SystemFileAssociations\.vbg\shell\VBFleet.Open\command' "" '"C:\Program Files\VB Fleet\vbfleet.exe" "%1"'
    expect_data 'HKCR\Applications\vbfleet.exe' FriendlyAppName "VB Fleet"
    expect_links ProgramData 1
    expect_links users 0

    open_by_association nightly "$t/association.png"

    # The user's own list in the program's folder stays, and so does the folder.
    echo "mine" >"$progdir/mine.bset"
    quiet_uninstall "$uninstall_key"
    left=$(cd "$progdir" 2>/dev/null && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
    [ "$left" = "./mine.bset " ] && ok "only the user's list is left in the folder" || problem "left in the folder: $left"
    expect_nothing_left
    expect_no_key "$uninstall_key"
    expect_no_key 'HKCR\.bset'
    expect_no_key 'HKCR\VBFleet.CompileList'
    expect_no_key 'HKCR\Applications\vbfleet.exe'
    expect_no_key 'HKCR\SystemFileAssociations\.vbg\shell\VBFleet.Open'
    expect_data 'HKCR\.vbg' "" VisualBasic.ProjectGroup
    expect_data 'HKCR\VisualBasic.ProjectGroup\shell\open\command' "" '"C:\VB98\VB6.EXE" "%1"'
    expect_data 'HKCU\Software\vbfleet\vbfleet' Jobs 2
    grep -q '^VBPath=C:/windows/notepad.exe' "$t/user/vbfleet.ini" && ok "the settings file stays" || problem "the settings file changed"
    [ -f "$t/user/Lists/nightly.bset" ] && ok "the compile list stays" || problem "the compile list is gone"

    # Per user: the user's own folders and keys, and nothing per machine.
    w "$setup" /S /CurrentUser || problem "setup /S /CurrentUser ended with $?"
    userdir=$(reg_data "$user_uninstall_key" InstallLocation)
    case $userdir in
    *'\AppData\Local\Programs\VB Fleet') ok "per user into $userdir" ;;
    *) problem "per user into '$userdir'" ;;
    esac
    userdir_unix=$(winepath -u "$userdir" 2>/dev/null)
    diff -r -x uninstall.exe "$dist" "$userdir_unix" >"$t/user-files.diff" && ok "the per-user folder holds the zip's files" ||
        problem "the per-user folder differs (see $t/user-files.diff)"
    expect_data "$user_uninstall_key" QuietUninstallString "\"$userdir\\uninstall.exe\" /CurrentUser /S"
    expect_data 'HKCU\Software\Classes\.bset' "" VBFleet.CompileList
    expect_data 'HKCU\Software\Classes\VBFleet.CompileList\shell\open\command' "" "\"$userdir\\vbfleet.exe\" \"%1\""
    expect_no_key "$uninstall_key"
    expect_no_key 'HKLM\Software\Classes\.bset'
    expect_links users 1
    # Windows shows the user's classes in HKEY_CLASSES_ROOT, Wine (8.0) does
    # not: a double-click cannot be tried here, the keys above must do.
    quiet_uninstall "$user_uninstall_key"
    [ -e "$userdir_unix" ] && problem "$userdir_unix is still there" || ok "the per-user folder is gone"
    expect_links users 0
    expect_nothing_left
    expect_no_key "$user_uninstall_key"
    expect_no_key 'HKCU\Software\Classes\.bset'
    expect_no_key 'HKCU\Software\Classes\VBFleet.CompileList'
    expect_no_key 'HKCU\Software\Classes\SystemFileAssociations\.vbg\shell\VBFleet.Open'
    expect_data 'HKCU\Software\vbfleet\vbfleet' Jobs 2

    wineserver -k 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    trap - EXIT INT TERM
    if [ "$problems" -ne 0 ]; then
        echo "installer test: $problems failed (files in $t)" >&2
        return 1
    fi
    echo "installer test: passed (the window with the list: $t/association.png)"
}
if [ "$mode" = installer-test ]; then
    installer_test
    exit $?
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
