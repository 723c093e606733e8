#!/usr/bin/env bash
# Builds the Debian packages for arm64 as Debian builds for another
# architecture: natively, by scripts/package.sh inside an arm64 root of this
# machine's Debian release whose programs run under qemu-user, with Debian's
# own arm64 build dependencies installed there.  Then tries the packages in a throw-away copy
# of that root, under qemu, as the CI test tries the amd64 one: the scripted
# handset's worked example, the window program on Xvfb, the manual pages,
# the launcher entry and metadata, and its removal.
#   scripts/package-arm64.sh [WORK_DIR]     (default build-arm64)
# WORK_DIR keeps the root and the build for the next run; run it as root,
# which owns the root it makes (sudo rm -rf WORK_DIR removes it).  Prints
# the packages' paths last, one a line.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
work=$(mkdir -p "${1:-build-arm64}" && cd "${1:-build-arm64}" && pwd)
cellora_install arm64 "$work"
. scripts/debian-root.sh
release=$(debian_release)
why=$(debian_root_unavailable "$release")
if [ -n "$why" ]; then
    echo "package-arm64: $why" >&2
    exit 1
fi
source_dir=$(pwd)

# The kernel runs arm64 programs through qemu once binfmt_misc is mounted
# and qemu's entry enabled; what this script mounted or enabled it undoes
# at the end, however it ends.
binfmt=/proc/sys/fs/binfmt_misc
undo=()
if [ ! -e $binfmt/status ]; then
    mount -t binfmt_misc binfmt_misc $binfmt
    undo=("umount $binfmt")
fi
if [ ! -e $binfmt/qemu-aarch64 ] || ! grep -qx enabled $binfmt/qemu-aarch64; then
    update-binfmts --enable qemu-aarch64 2>/dev/null || true
    [ ${#undo[@]} -gt 0 ] || undo=("update-binfmts --disable qemu-aarch64")
fi
trap 'for step in "${undo[@]}"; do $step 2>/dev/null || true; done' EXIT
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
    echo "package-arm64: the kernel has no binfmt_misc entry for qemu-aarch64" >&2
    exit 1
fi

start=$SECONDS
# What package.sh installs for itself, and what trying the package needs.
debian_root_make "$work/root" arm64 "$release" $(cellora_packages package) xvfb xauth x11-utils x11-apps man-db
echo "arm64 $release root ready in $((SECONDS - start)) s" >&2

t=$SECONDS
# The sources as root's own copy: package.sh builds as the owner of the
# tree it is in, who has no account in the root.  The copy has no history,
# so the packages' time stamps are the last commit's, given from here.
rm -rf "$work/src"
mkdir -p "$work/src" "$work/build"
tar -C "$source_dir" --exclude=./.git --exclude=./build --exclude='./build-*' \
    --owner=0 --group=0 -cf - . | tar -C "$work/src" -xf -
epoch=$(git log -1 --format=%ct 2>/dev/null || true)
CELLORA_ROOT_BINDS="$work/src:/src/cellora $work/build:/build" \
    debian_root_run "$work/root" env ${epoch:+SOURCE_DATE_EPOCH=$epoch} \
    /src/cellora/scripts/package.sh /build >&2
debs=("$work"/build/package/*_arm64.deb)
echo "built and checked by lintian in $((SECONDS - t)) s:" >&2
for deb in "${debs[@]}"; do echo "  $(basename "$deb"), $(stat -c %s "$deb") bytes" >&2; done

t=$SECONDS
tests/package/try_in_root.sh "$work/root" "$work/try" "${debs[@]}" >&2
echo "tried under qemu in $((SECONDS - t)) s; $((SECONDS - start)) s in all" >&2
printf '%s\n' "${debs[@]}"
