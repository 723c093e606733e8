#!/usr/bin/env bash
# Run as root in a tree that is someone else's, the scripts go on as the
# tree's owner, with the owner's home and none of root's folders, and refuse
# a build tree that an earlier run as root left behind.  The owner here is
# nobody, in a tree of the scripts' set-up alone.
#   owner_test.sh SETUP_SH
# Exits 77 (skipped) unless run as root on a machine with a nobody account.
set -euo pipefail
setup=$1
if [ "$(id -u)" -ne 0 ] || ! entry=$(getent passwd nobody); then
    echo "SKIP: needs root and a nobody account"
    exit 77
fi
IFS=: read -r _ _ uid _ _ home _ <<<"$entry"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Somewhere nobody can reach (a build tree under root's home is not).
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
mkdir -p "$dir/tree/scripts"
cp "$setup" "$dir/tree/scripts/setup.sh"
cat >"$dir/tree/probe.sh" <<'PROBE'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
cellora_as_owner ./probe.sh "$@"
cellora_check_build build ${PROBE_UNUSED:-}
mkdir -p build
touch build/made
echo "uid=$(id -u) home=$HOME config=${XDG_CONFIG_HOME-none} runtime=${XDG_RUNTIME_DIR-none}"
PROBE
chmod +x "$dir/tree/probe.sh"
chown -R nobody: "$dir/tree"

out=$(XDG_CONFIG_HOME=/root/.config XDG_RUNTIME_DIR=/run/user/0 "$dir/tree/probe.sh" 2>&1) ||
    fail "the probe failed: $out"
echo "$out"
case $out in
*"uid=$uid home=$home config=none runtime=none"*) ;;
*) fail "not run as nobody with nobody's home and without root's folders" ;;
esac
[ "$(stat -c %u "$dir/tree/build/made")" = "$uid" ] || fail "what it made is not nobody's"

# A build tree of root's: refused, with what to run.
rm -rf "$dir/tree/build"
mkdir "$dir/tree/build"
status=0
out=$("$dir/tree/probe.sh" 2>&1) || status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "a build tree of root's was not refused (status $status)"
case $out in
*"sudo rm -rf $dir/tree/build"*) ;;
*) fail "the refusal does not say what to run" ;;
esac
[ ! -e "$dir/tree/build/made" ] || fail "it built in root's build tree"
# A build of nobody's where ctest ran as root: its Testing folder is root's.
rm -rf "$dir/tree/build"
mkdir -p "$dir/tree/build/Testing/Temporary"
chown nobody: "$dir/tree/build"
touch "$dir/tree/build/Testing/Temporary/LastTest.log"
status=0
out=$("$dir/tree/probe.sh" 2>&1) || status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "a build with root's Testing folder was not refused (status $status)"
case $out in
*"sudo rm -rf $dir/tree/build/Testing"$'\n'*|*"sudo rm -rf $dir/tree/build/Testing") ;;
*) fail "the refusal does not name the Testing folder alone" ;;
esac
out=$(PROBE_UNUSED=Testing "$dir/tree/probe.sh" 2>&1) ||
    fail "a script that never runs ctest was stopped by root's Testing folder: $out"
[ "$(stat -c %u "$dir/tree/build/made")" = "$uid" ] || fail "it did not build past root's Testing folder"
# Anything else of root's in the build still means the whole build.
chown root: "$dir/tree/build/made"
status=0
out=$(PROBE_UNUSED=Testing "$dir/tree/probe.sh" 2>&1) || status=$?
case $status:$out in
1:*"sudo rm -rf $dir/tree/build"$'\n'*|1:*"sudo rm -rf $dir/tree/build") ;;
*) fail "root's file outside Testing was not refused with the whole build to remove: $out" ;;
esac
echo "run as root in nobody's tree, it goes on as nobody"
