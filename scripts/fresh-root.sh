#!/usr/bin/env bash
# The README's commands on a fresh machine of a Debian release: a minimal
# root of that release (made once with debootstrap and kept in WORK_DIR),
# each run in a throw-away layer over it, with the tree as a clone has it
# (its committed files) at a path of 120 characters.  There:
#   - as root, in a tree of a user's, ./run.sh --version installs what the
#     programs need and builds them as that user;
#   - as that user, ./run.sh --version again, with nothing left to install;
#   - as root, in a tree of root's under /tmp, ./test.sh installs what the
#     tests need and runs every test, the package test among them;
#   - as the user, ./test.sh in their tree, everything being installed;
#   - as root in the user's tree, ./test.sh -L phosh, as the docs show it;
# each leaving the tree all its owner's and nothing new among its sources,
# and the user's runs nothing new in their home.
#   scripts/fresh-root.sh SUITE [WORK_DIR]     (default build-ci/SUITE)
# Run it as root; the packages apt fetches are kept in WORK_DIR for the next
# run.  Exits 77 (skipped), saying why, where no root can be made.
set -euo pipefail
cd "$(dirname "$0")/.."
suite=${1:?usage: scripts/fresh-root.sh SUITE [WORK_DIR]}
work=$(mkdir -p "${2:-build-ci/$suite}" && cd "${2:-build-ci/$suite}" && pwd)
. scripts/debian-root.sh
why=$(debian_root_unavailable "$suite")
if [ -n "$why" ]; then
    echo "SKIPPED: no fresh Debian $suite root: $why"
    exit 77
fi

start=$SECONDS
[ -f "$work/root/.cellora-root-done" ] ||
    echo "Making a minimal Debian $suite root in $work, kept with the packages apt fetches there" \
         "for the next run: some 0.8 GB in all."
debian_root_make "$work/root" "$(dpkg --print-architecture)" "$suite" ca-certificates
echo "Debian $suite root ready in $((SECONDS - start)) s"

# The tree as a clone of it is: what is committed, nothing built (outside a
# git checkout, the tree without its build folders).
rm -rf "$work/share"
mkdir -p "$work/share/tree"
if git -c safe.directory="$(pwd)" rev-parse --git-dir >/dev/null 2>&1; then
    git -c safe.directory="$(pwd)" archive HEAD | tar -C "$work/share/tree" -xf -
else
    tar --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -C "$work/share/tree" -xf -
fi
cp scripts/fresh-root-inside.sh "$work/share/"

debian_root_try "$work/root" "$work" fresh-root-inside.sh && status=0 || status=$?
echo "$((SECONDS - start)) s in all"
exit $status
