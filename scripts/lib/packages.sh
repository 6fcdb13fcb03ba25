# Sourced by every script that needs root or Debian packages: the one rule
# for both. Root runs the command itself; anyone else goes through sudo,
# and with CI set sudo never waits for a password: the script fails at once
# with one line saying what it needed.

# The i686 MinGW cross compilers (posix threads) and their binutils: what
# every script that builds for 32-bit Windows installs.
MF_MINGW_PACKAGES=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686)

# as_root COMMAND...: runs COMMAND as root.
as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif [ -n "${CI:-}" ]; then
        sudo -n "$@"
    else
        sudo "$@"
    fi
}

# can_be_root WHAT: whether as_root can run without a prompt that nobody
# answers; otherwise says on one line that WHAT needs root.
can_be_root() {
    [ "$(id -u)" = 0 ] && return 0
    if ! command -v sudo >/dev/null; then
        echo "${0##*/}: $1 needs root, and this machine has no sudo: run it as root" >&2
        return 1
    fi
    if [ -n "${CI:-}" ] && ! sudo -n true 2>/dev/null; then
        echo "${0##*/}: $1 needs root, and sudo asks for a password (CI is set, so nobody" \
             "answers): run it as root or allow sudo without a password" >&2
        return 1
    fi
}

# install_missing PACKAGE...: installs those of the packages that are not
# installed yet, naming them; touches nothing when all are there.
install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -ne 0 ] || return 0
    can_be_root "installing ${missing[*]}" || return 1
    echo "${0##*/}: installing ${missing[*]}" >&2
    as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
        --no-install-recommends "${missing[@]}" >&2
}

# run_as_root "$0" "$@": re-runs the calling script as root, unless it runs
# as root already; for the scripts that fill the machine's caches.
run_as_root() {
    [ "$(id -u)" = 0 ] && return 0
    can_be_root "building into ${MF_QT_MINGW_CACHE:-/var/cache/macrofunction}" || exit 1
    local sudo=(sudo -E)
    [ -z "${CI:-}" ] || sudo+=(-n)
    exec "${sudo[@]}" bash "$@"
}
