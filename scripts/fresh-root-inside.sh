#!/bin/bash
# Inside a fresh Debian root (scripts/fresh-root.sh): the README's commands
# as a new user runs them, in copies of the tree in /mnt/cellora/tree at
# paths of 120 characters.
set -euo pipefail
export LANG=C.UTF-8
failures=0
step() { echo; echo "== $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# unchanged DIR: fails unless the tree in DIR holds what a clone of it does
# outside its build folder (a test run leaves nothing among the sources).
unchanged() {
    local new
    new=$(comm -13 <(cd /mnt/cellora/tree && find . | sort) \
                   <(cd "$1" && find . -path ./build -prune -o -print | sort))
    [ -z "$new" ] || fail "the run left these in $1 outside build/: $(echo $new)"
}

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
# The user's home but their tree: the runs leave nothing new there (a
# toolkit's or a driver's cache, say).
home_listing() { find /home/user -path /home/user/src -prune -o -print | sort; }
home_before=$(home_listing)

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
unchanged "$tree"

# With everything installed, the user runs the tests in their own tree (the
# package test, which needs root, says it is skipped).
step "as the user, in the user's tree: ./test.sh"
if ! setpriv --reuid=user --regid=user --init-groups env HOME=/home/user USER=user \
        CELLORA_JOBS=2 "$home/test.sh" 2>&1 | tee /tmp/user-test.log; then
    fail "./test.sh as the user"
fi
grep -q "^  package: the package is not tried in a Debian root: " /tmp/user-test.log ||
    fail "./test.sh as the user did not say why the package test was skipped"
unchanged "$home"

# A test that needs root, run as the documentation shows it in a user's
# tree: it goes on as the user, says why the test is skipped, and leaves
# the tree all the user's.
step "as root, in the user's tree: ./test.sh -L phosh"
if out=$(CELLORA_JOBS=2 "$home/test.sh" -L phosh 2>&1); then
    echo "$out"
    grep -q "^  phosh: .*the build tree is user's" <<<"$out" ||
        fail "./test.sh -L phosh did not say why the phone shell's test was skipped"
else
    echo "$out"
    fail "./test.sh -L phosh as root"
fi
owned=$(find "$home" ! -user user -print -quit)
[ -z "$owned" ] || fail "./test.sh -L phosh as root left $owned not the user's"
left=$(comm -13 <(echo "$home_before") <(home_listing))
[ -z "$left" ] || fail "the runs left these in the user's home: $(echo $left)"

echo
if [ $failures -eq 0 ]; then
    echo "the README's commands work on a fresh $(. /etc/os-release && echo "$PRETTY_NAME")"
else
    echo "$failures steps failed on a fresh $(. /etc/os-release && echo "$PRETTY_NAME")"
fi
[ $failures -eq 0 ]
