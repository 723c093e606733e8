#!/usr/bin/env bash
# Builds the Debian packages, cellora_VERSION_ARCH.deb (the terminal program
# and the scripted handset) and cellora-gtk_VERSION_ARCH.deb (the window
# program, where GTK 4 is found), for the Debian release this runs on, and
# checks them with lintian: the programs linked dynamically, built with
# Debian's hardening flags and stripped, their dependencies worked out by
# dpkg-shlibdeps.  The same commit gives the same bytes: every time stamp in
# them is SOURCE_DATE_EPOCH, the last commit's time unless it is set (the
# changelog's, outside a git checkout).
#   scripts/package.sh [BUILD_DIR]      (default build-package)
# Prints the packages' paths last, one a line.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
build=${1:-build-package}
cellora_install package "$build"
cellora_as_owner scripts/package.sh "$@"
cellora_check_build "$build"

cellora_package_configure "$build" -DCELLORA_DEBIAN_FILES=ON
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null ||
                        dpkg-parsechangelog -l "$build/packaging/changelog" -STimestamp)
fi
export SOURCE_DATE_EPOCH
cmake --build "$build" -j "${CELLORA_JOBS:-$(nproc)}"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/package/*.deb)
# Lintian leaves files of its own (its ELF databases) in its temporary
# folder, so it gets a /tmp of its own that goes away with it (in a user
# namespace when not root), where the system allows one.  It is given copies
# of the packages there, since the new /tmp may hide the folder they are in.
# Elsewhere its temporary folder is one in the build, emptied after it.
names=()
for deb in "${debs[@]}"; do names+=("$(basename "$deb")"); done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--user --map-root-user)
lint='lintian --fail-on error,warning --display-info --allow-root'
if unshare "${as_root[@]}" --mount --propagation private true 2>/dev/null; then
    (cd "$build/package" &&
     unshare "${as_root[@]}" --mount --propagation private -- sh -euc '
        mount -t tmpfs tmpfs /tmp
        cp "$@" /tmp/
        cd /tmp
        exec '"$lint"' "$@"' sh "${names[@]}")
else
    rm -rf "$build/lintian-tmp"
    mkdir "$build/lintian-tmp"
    TMPDIR=$(cd "$build/lintian-tmp" && pwd) $lint "${debs[@]}"
    rm -rf "$build/lintian-tmp"
fi >&2
printf '%s\n' "${debs[@]}"
