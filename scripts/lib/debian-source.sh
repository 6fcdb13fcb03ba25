# Sourced by the build scripts that start from a Debian source package.
#
# debian_source PACKAGE DIR NAME
#   Unpacks PACKAGE's source (with Debian's patches applied) into DIR, through
#   a temporary deb-src entry /etc/apt/sources.list.d/macrofunction-NAME-src.sources
#   derived from the machine's own Debian sources, so the same mirror and
#   suites serve it. The entry is removed again when done; a script that may
#   exit on the way calls debian_source_cleanup from its EXIT trap.

MF_DEBIAN_SRCLIST=

debian_source_apt() { apt-get -o DPkg::Lock::Timeout=900 "$@"; }

debian_source_cleanup() {
    if [ -n "$MF_DEBIAN_SRCLIST" ] && [ -e "$MF_DEBIAN_SRCLIST" ]; then
        rm -f "$MF_DEBIAN_SRCLIST"
        debian_source_apt update -qq || true
    fi
}

debian_source_entry() {
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
    else
        cat <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    fi
}

debian_source() {
    local package=$1 dir=$2
    MF_DEBIAN_SRCLIST=/etc/apt/sources.list.d/macrofunction-$3-src.sources
    debian_source_entry >"$MF_DEBIAN_SRCLIST"
    debian_source_apt update -qq
    chown _apt "$dir" 2>/dev/null || true   # lets apt download sandboxed
    (cd "$dir" && debian_source_apt source -qq "$package" >&2)
    debian_source_cleanup
}
