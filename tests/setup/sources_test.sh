#!/usr/bin/env bash
# The Debian mirror a root of a release is made from, as read from apt's
# set-up in either of its formats: the machine's own release's entries, with
# the release's name changed, and nothing of another archive's.
#   sources_test.sh DEBIAN_ROOT_SH
set -euo pipefail
. "$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# case NAME RELEASE SUITE EXPECTED: with the files made in $dir/etc for it,
# debian_sources SUITE on a machine of RELEASE gives EXPECTED (sorted).
case_() {
    local name=$1 release=$2 suite=$3 expected=$4 got
    echo "VERSION_CODENAME=$release" >"$dir/etc/os-release"
    got=$(DEBIAN_ROOT_ETC=$dir/etc debian_sources "$suite" | sort)
    if [ "$got" != "$(sort <<<"$expected")" ]; then
        echo "FAIL: $name: got"$'\n'"$got"$'\n'"wanted"$'\n'"$expected"
        failures=$((failures + 1))
    fi
    rm -rf "$dir/etc"
}
fresh() { mkdir -p "$dir/etc/apt/sources.list.d"; }

fresh
cat >"$dir/etc/apt/sources.list.d/debian.sources" <<'S'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://security.debian.org/debian-security
Suites: bookworm-security
Components: main
S
cat >"$dir/etc/apt/sources.list.d/other.sources" <<'S'
Types: deb
URIs: https://deb.example.org/node
Suites: nodistro
Components: main
S
case_ "deb822, the next release" bookworm trixie "http://deb.debian.org/debian trixie
http://deb.debian.org/debian trixie-updates
http://security.debian.org/debian-security trixie-security"

fresh
cat >"$dir/etc/apt/sources.list" <<'S'
# a comment
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg arch=amd64] http://ftp.de.debian.org/debian trixie main
deb http://ftp.de.debian.org/debian trixie-updates main
deb-src http://ftp.de.debian.org/debian trixie main
deb http://deb.example.org/other stable main
S
case_ "one-line entries with options, the release before" trixie bookworm "http://ftp.de.debian.org/debian bookworm
http://ftp.de.debian.org/debian bookworm-updates"
fresh
echo "deb http://deb.example.org/other stable main" >"$dir/etc/apt/sources.list"
case_ "no Debian entry at all" bookworm trixie ""

[ $failures -eq 0 ] && echo "every apt set-up read as it should be"
[ $failures -eq 0 ]
