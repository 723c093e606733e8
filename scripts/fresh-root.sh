#!/usr/bin/env bash
# The README's commands on a fresh machine of a Debian release: a minimal
# root of that release (made once with debootstrap and kept in WORK_DIR),
# each run in a throw-away layer over it, with the tree as a clone has it
# (its committed files) at a path of 120 characters.  There:
#   - as root, in a tree of a user's, ./run.sh --version installs what the
#     programs need and builds them as that user;
#   - as that user, ./run.sh --version again, with nothing left to install;
#   - as root, in a tree of root's under /tmp, ./test.sh installs what the
#     tests need and runs every test, the package test among them.
#   scripts/fresh-root.sh SUITE [WORK_DIR]     (default build-ci/SUITE)
# Run it as root; the packages apt fetches are kept in WORK_DIR for the next
# run.  Exits 77 (skipped), saying why, where no root can be made.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
suite=${1:?usage: scripts/fresh-root.sh SUITE [WORK_DIR]}
work=$(mkdir -p "${2:-build-ci/$suite}" && cd "${2:-build-ci/$suite}" && pwd)
. scripts/debian-root.sh
why=$(debian_root_unavailable "$suite")
if [ -n "$why" ]; then
    echo "SKIPPED: no fresh Debian $suite root: $why"
    exit 77
fi

start=$SECONDS
debian_root_make "$work/root" "$(dpkg --print-architecture)" "$suite" ca-certificates
echo "Debian $suite root ready in $((SECONDS - start)) s"

# The tree as a clone of it is: what is committed, nothing built.
rm -rf "$work/share"
mkdir -p "$work/share/tree" "$work/apt-archives/partial"
git archive HEAD | tar -C "$work/share/tree" -xf -
cp scripts/fresh-root-inside.sh "$work/share/"

rm -rf "$work/layer"
mkdir -p "$work/layer/upper" "$work/layer/work" "$work/layer/merged"
unshare --mount --propagation private -- /bin/bash -euc '
    root=$0 work=$1 source_dir=$2
    mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/layer/upper,workdir=$work/layer/work" \
        "$work/layer/merged"
    . "$source_dir/scripts/debian-root.sh"
    CELLORA_ROOT_BINDS="$work/share:/mnt/cellora $work/apt-archives:/var/cache/apt/archives" \
        debian_root_run "$work/layer/merged" /bin/bash /mnt/cellora/fresh-root-inside.sh
' "$work/root" "$work" "$source_dir" && status=0 || status=$?
rm -rf "$work/layer"
echo "$((SECONDS - start)) s in all"
exit $status
