# Sourced by the build scripts that need Debian packages on the machine.
#
# install_missing PACKAGE...
#   Installs those of the packages that are not installed yet, naming them
#   through the caller's log function; touches nothing when all are there.
install_missing() {
    local missing=() p
    for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
    [ ${#missing[@]} -ne 0 ] || return 0
    log "installing ${missing[*]}"
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
        --no-install-recommends "${missing[@]}" >&2
}
