#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it
# is missing.  Sourced by the build and test scripts; cellora_install takes
# the package set to use: none (the program), test, fuzz, package (the
# Debian package, scripts/package.sh) or arm64 (scripts/package-arm64.sh).
set -euo pipefail

cellora_packages() {
    local packages=(cmake ninja-build g++ pkg-config libncurses-dev
                    binutils-mingw-w64-x86-64)
    local package=(python3 libgtk-4-dev dpkg-dev file lintian debootstrap
                   desktop-file-utils appstream)
    case "${1:-}" in
        test)
            packages+=(libgtest-dev libgmock-dev python3 tmux
                       g++-mingw-w64-x86-64 wine wine64 xvfb xauth
                       "${package[@]}") ;;
        package)
            packages+=("${package[@]}") ;;
        arm64)
            packages+=("${package[@]}" qemu-user-static binfmt-support) ;;
        fuzz)
            packages+=(clang libclang-rt-14-dev) ;;
    esac
    printf '%s\n' "${packages[@]}"
}

cellora_install() {
    local missing=()
    local p
    for p in $(cellora_packages "${1:-}"); do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Run this as root (or with sudo) once to install them." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
