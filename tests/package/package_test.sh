#!/usr/bin/env bash
# The package as a user gets it: scripts/package.sh builds it, apt installs
# it into a fresh minimal Debian 12 root, in_root.sh tries it there and
# removes it (try_in_root.sh).  WORK_DIR keeps the root as debootstrap made it, the packages
# apt fetched for it, and the package build, so that a second run makes
# none of them again.  Exits 77 (skipped) where no root can be made.
#   package_test.sh WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
. "$source_dir/scripts/debian-root.sh"

why=$(debian_root_unavailable)
if [ -z "$why" ] && [ "$(stat -c %u "$source_dir")" -ne 0 ]; then
    why="the tree is not root's, and a Debian root made in its build tree would leave root's files there"
fi
if [ -n "$why" ]; then
    echo "SKIPPED: the package is not tried in a Debian root: $why"
    exit 77
fi

start=$SECONDS
deb=$(CELLORA_JOBS=2 "$source_dir/scripts/package.sh" "$work/build" | tail -n 1)
echo "package built and checked by lintian in $((SECONDS - start)) s: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# What the checks inside need, beside what a desktop or phone already has.
t=$SECONDS
debian_root_make "$work/root" amd64 xvfb xauth x11-utils x11-apps man-db desktop-file-utils appstream
echo "Debian root ready in $((SECONDS - t)) s"

"$here/try_in_root.sh" "$work/root" "$deb" "$work" && status=0 || status=$?
echo "$((SECONDS - start)) s in all"
exit $status
