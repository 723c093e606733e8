#!/usr/bin/env bash
# Minimal Debian roots of a given release (bookworm, trixie, ...) for
# building, testing and trying the package apart from this machine, made
# with debootstrap from the Debian mirror this machine's apt is set up with.
# Sourced by the package scripts and CI.  This machine's set-up is read from
# /etc, or from DEBIAN_ROOT_ETC (for the tests).

# This machine's Debian release, by its code name.
debian_release() {
    (. "${DEBIAN_ROOT_ETC:-/etc}/os-release" && echo "${VERSION_CODENAME:-}")
}

# debian_sources SUITE: the Debian archive entries for SUITE (main, updates,
# security), one "URI SUITE" a line, from this machine's apt set-up: its
# entries for its own release, with the release's name changed to SUITE.
debian_sources() {
    local suite=$1 own f apt=${DEBIAN_ROOT_ETC:-/etc}/apt
    own=$(debian_release)
    {
        for f in "$apt/sources.list" "$apt"/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                               print $i, $(i + 1) }' "$f"
        done
        for f in "$apt"/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            # deb822 stanzas: every URI with every suite of its stanza.
            awk 'function flush() { if (types ~ /(^| )deb( |$)/)
                                        for (u in uris) for (s in suites) print uris[u], suites[s]
                                    delete uris; delete suites; types = "" }
                 /^[ \t]*$/ { flush(); next }
                 /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types) }
                 /^URIs:/ { for (i = 2; i <= NF; i++) uris[i] = $i }
                 /^Suites:/ { for (i = 2; i <= NF; i++) suites[i] = $i }
                 END { flush() }' "$f"
        done
    } | awk -v own="$own" -v suite="$suite" '
        { base = $2; sub(/-(updates|security)$/, "", base) }
        own != "" && (base == own || base == suite) && $2 ~ /^[a-z]+(-updates|-security)?$/ {
            rest = substr($2, length(base) + 1)
            line = $1 " " suite rest
            if (!seen[line]++) print line
        }'
}

# debian_mirror SUITE: the mirror debootstrap fetches SUITE from.
debian_mirror() {
    debian_sources "$1" | awk -v suite="$1" '$2 == suite { print $1; exit }'
}

# debian_root_unavailable SUITE: why a root of SUITE cannot be made here, or
# nothing when it can.
debian_root_unavailable() {
    if [ "$(id -u)" -ne 0 ]; then echo "making a Debian root needs root"; return; fi
    if ! command -v debootstrap >/dev/null; then echo "debootstrap is not installed"; return; fi
    if [ ! -e "/usr/share/debootstrap/scripts/$1" ]; then
        echo "this debootstrap does not know Debian's $1"; return
    fi
    if [ -z "$(debian_mirror "$1")" ]; then
        echo "apt has no Debian mirror set up (for $(debian_release) or $1)"; return
    fi
    if ! unshare --mount true 2>/dev/null; then echo "cannot make a mount namespace for the root"; return; fi
}

# debian_root_make DIR ARCH SUITE PACKAGES...: a minimal root of SUITE in
# DIR for ARCH, with PACKAGES installed.  A finished root already in DIR is
# kept, with whatever PACKAGES it lacks installed; one left half made by an
# interrupted run, or made of another release, is made anew.
debian_root_make() {
    local dir=$1 arch=$2 suite=$3
    shift 3
    local done_mark="$suite $arch: $*"
    if [ -f "$dir/.cellora-root-done" ]; then
        local was
        was=$(cat "$dir/.cellora-root-done")
        [ "$was" = "$done_mark" ] && return 0
        if [ "${was%%:*}" = "$suite $arch" ]; then
            debian_root_install "$dir" "$@" || return 1
            echo "$done_mark" >"$dir/.cellora-root-done"
            return 0
        fi
    fi
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    local mirror
    mirror=$(debian_mirror "$suite")
    debootstrap --arch="$arch" --variant=minbase "$suite" "$dir" "$mirror" >"$dir.log" 2>&1 || {
        echo "debootstrap failed; its log: $dir.log" >&2
        tail -n 20 "$dir.log" >&2
        return 1
    }
    debian_sources "$suite" | awk '{ print "deb", $1, $2, "main" }' >"$dir/etc/apt/sources.list"
    # Nothing in a throw-away root needs the manual pages' index kept up to
    # date at every install, which costs minutes under an emulator.
    debian_root_run "$dir" sh -c 'echo "man-db man-db/auto-update boolean false" | debconf-set-selections'
    debian_root_install "$dir" "$@" || return 1
    echo "$done_mark" >"$dir/.cellora-root-done"
}

debian_root_install() {
    local dir=$1
    shift
    [ $# -gt 0 ] || return 0
    # apt waits for a lock another apt in the root holds, rather than fail.
    debian_root_run "$dir" apt-get -o DPkg::Lock::Timeout=600 update -qq >>"$dir.log" 2>&1
    debian_root_run "$dir" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@" \
        >>"$dir.log" 2>&1 || {
        echo "installing into the root failed; its log: $dir.log" >&2
        tail -n 20 "$dir.log" >&2
        return 1
    }
    debian_root_run "$dir" apt-get clean
}

# debian_root_run DIR COMMAND...: runs COMMAND as root inside the root, with
# /proc, /dev and /sys mounted in a mount namespace of its own, so that
# nothing stays mounted once the command ends, however it ends.  Extra bind
# mounts come from CELLORA_ROOT_BINDS, "HOST_DIR:DIR_IN_ROOT" pairs.
debian_root_run() {
    local dir=$1
    shift
    unshare --mount --propagation private -- /bin/sh -eu -c '
        dir=$1; shift
        mount -t proc proc "$dir/proc"
        mount --rbind /dev "$dir/dev"
        mount --rbind /sys "$dir/sys"
        mount -t tmpfs tmpfs "$dir/tmp"
        mount -t tmpfs tmpfs "$dir/run"
        cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
        for bind in ${CELLORA_ROOT_BINDS:-}; do
            mkdir -p "$dir${bind#*:}"
            mount --bind "${bind%%:*}" "$dir${bind#*:}"
        done
        exec chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
            LANG=C.UTF-8 "$@"
    ' sh "$dir" "$@"
}

# debian_root_try ROOT WORK SCRIPT: runs /mnt/cellora/SCRIPT in a throw-away
# layer over ROOT, so that each run starts from the root as made, with
# WORK/share as /mnt/cellora and WORK/apt-archives as apt's cache of the
# packages it fetches, kept for the next run.
debian_root_try() {
    local root=$1 work=$2 script=$3 status=0
    rm -rf "$work/layer"
    mkdir -p "$work/layer/upper" "$work/layer/work" "$work/layer/merged" "$work/apt-archives/partial"
    unshare --mount --propagation private -- /bin/bash -euc '
        root=$0 work=$1 script=$2 here=$3
        mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/layer/upper,workdir=$work/layer/work" \
            "$work/layer/merged"
        . "$here/debian-root.sh"
        CELLORA_ROOT_BINDS="$work/share:/mnt/cellora $work/apt-archives:/var/cache/apt/archives" \
            debian_root_run "$work/layer/merged" /bin/bash "/mnt/cellora/$script"
    ' "$root" "$work" "$script" "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)" || status=$?
    rm -rf "$work/layer"
    return $status
}
