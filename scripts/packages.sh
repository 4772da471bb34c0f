# Sourced by the set-up scripts (Debian 12): which Debian packages are still
# missing, and installing them. Another apt may hold the lock for a while
# (a desktop's updater, a second set-up), so both wait for it.

# Prints the packages named that are not installed, each after a space.
missing_packages() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
    done
}

# Fails with one line when not root: only root may install.
require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "$1: missing packages:$2 (run as root, or install them with apt-get)" >&2
        exit 1
    fi
}

install_packages() {
    apt-get -o DPkg::Lock::Timeout=900 update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "$@"
}
