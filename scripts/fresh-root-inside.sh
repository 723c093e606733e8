#!/bin/bash
# Inside a fresh Debian root (scripts/fresh-root.sh): the README's commands
# as a new user runs them, in copies of the tree in /mnt/cellora/tree at
# paths of 120 characters.
set -euo pipefail
export LANG=C.UTF-8
failures=0
step() { echo; echo "== $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# place BASE OWNER: a copy of the tree at a path of 120 characters under
# BASE, owned by OWNER.
place() {
    local base=$1 owner=$2 dir
    dir=$base/$(printf 'checkout-of-a-path-long-enough-%.0s' 1 2 3 4)
    dir=${dir:0:112}
    dir=$dir/cellora
    mkdir -p "$dir"
    cp -a /mnt/cellora/tree/. "$dir/"
    chown -R "$owner" "$(dirname "$dir")"
    echo "$dir"
}

useradd --create-home --shell /bin/bash user
home=$(place /home/user/src user:user)
echo "a user's tree: $home (${#home} characters)"

step "as root, in the user's tree: ./run.sh --version"
if out=$("$home/run.sh" --version 2>&1) && [ "$(tail -n 1 <<<"$out")" = "cellora 0.8" ]; then
    echo "$out"
else
    echo "$out"
    [ -f "$home/build/build.log" ] && tail -n 40 "$home/build/build.log"
    fail "./run.sh --version as root"
fi
for program in cellora cellora-gtk cellora-sim; do
    [ -x "$home/build/shell/$program" ] || fail "./run.sh did not build $program"
done
owned=$(find "$home" ! -user user -print -quit)
[ -z "$owned" ] || fail "./run.sh left $owned not the user's"

step "as the user: ./run.sh --version"
if out=$(setpriv --reuid=user --regid=user --init-groups env HOME=/home/user USER=user \
             "$home/run.sh" --version 2>&1) && [ "$(tail -n 1 <<<"$out")" = "cellora 0.8" ]; then
    echo "$out"
else
    echo "$out"
    fail "./run.sh --version as the user"
fi

tree=$(place /tmp root:root)
echo "root's tree: $tree (${#tree} characters)"
step "as root, in root's tree under /tmp: ./test.sh"
# Two jobs at most, as a small CI machine has.
if ! CELLORA_JOBS=2 "$tree/test.sh"; then
    fail "./test.sh"
fi

# With everything installed, the user runs the tests in their own tree (the
# package test, which needs root, says it is skipped).
step "as the user, in the user's tree: ./test.sh"
if ! setpriv --reuid=user --regid=user --init-groups env HOME=/home/user USER=user \
        CELLORA_JOBS=2 "$home/test.sh"; then
    fail "./test.sh as the user"
fi

echo
if [ $failures -eq 0 ]; then
    echo "the README's commands work on a fresh $(. /etc/os-release && echo "$PRETTY_NAME")"
else
    echo "$failures steps failed on a fresh $(. /etc/os-release && echo "$PRETTY_NAME")"
fi
[ $failures -eq 0 ]
