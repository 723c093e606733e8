#!/usr/bin/env bash
# The packages as a user gets them: scripts/package.sh builds them, apt
# installs them into a fresh minimal root of this machine's Debian release,
# in_root.sh tries them there and removes them (try_in_root.sh).  WORK_DIR
# keeps the root as debootstrap made it, the packages apt fetched for it,
# and the package build, so that a second run makes none of them again.
# Exits 77 (skipped) where no root can be made.
#   package_test.sh WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
. "$source_dir/scripts/debian-root.sh"

release=$(debian_release)
why=$(debian_root_unavailable "$release")
if [ -z "$why" ] && [ "$(stat -c %u "$source_dir")" -ne 0 ]; then
    why="the tree is not root's, and a Debian root made in its build tree would leave root's files there"
fi
if [ -n "$why" ]; then
    echo "SKIPPED: the package is not tried in a Debian root: $why"
    exit 77
fi

start=$SECONDS
mapfile -t debs < <(CELLORA_JOBS=2 "$source_dir/scripts/package.sh" "$work/build" | grep '\.deb$')
[ ${#debs[@]} -gt 0 ] || { echo "FAILED: scripts/package.sh made no package"; exit 1; }
echo "packages built and checked by lintian in $((SECONDS - start)) s:"
for deb in "${debs[@]}"; do echo "  $(basename "$deb"), $(stat -c %s "$deb") bytes"; done

# Built again in another folder, the packages are the same to the byte.
t=$SECONDS
mapfile -t again < <(CELLORA_JOBS=2 "$source_dir/scripts/package.sh" "$work/build-again" | grep '\.deb$')
for i in "${!debs[@]}"; do
    if ! cmp -s "${debs[$i]}" "${again[$i]:-/nonexistent}"; then
        echo "FAILED: $(basename "${debs[$i]}") built again differs:"
        diff <(dpkg-deb -c "${debs[$i]}") <(dpkg-deb -c "${again[$i]}") | head -n 20
        exit 1
    fi
done
echo "built again in $((SECONDS - t)) s: the same bytes"

# What the checks inside need, beside what a desktop or phone already has.
t=$SECONDS
debian_root_make "$work/root" "$(dpkg --print-architecture)" "$release" xvfb xauth x11-utils x11-apps man-db desktop-file-utils appstream
echo "Debian $release root ready in $((SECONDS - t)) s"

"$here/try_in_root.sh" "$work/root" "$work" "${debs[@]}" && status=0 || status=$?
echo "$((SECONDS - start)) s in all"
exit $status
