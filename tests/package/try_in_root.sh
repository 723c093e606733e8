#!/usr/bin/env bash
# try_in_root.sh ROOT WORK_DIR DEB...: installs the packages DEB... into a
# throw-away copy of the Debian root ROOT and tries them there (in_root.sh),
# with the worked example for the scripted handset.  WORK_DIR keeps
# the packages apt fetches, for the next run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
root=$(cd "$1" && pwd)
work=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2

# The scripted handset's worked example in its page of docs/: its command, run
# from the installed program, and the report it shows.
mkdir -p "$work/share"
rm -f "$work/share"/*
cp "$@" "$here/in_root.sh" "$work/share/"
awk '/^printf .power 0 90/ { sub(/build\/shell\/cellora-sim/, "cellora-sim"); print > cmd
                             getline; getline; block = 1; next }
     block && /^```/ { exit }
     block { print > expected }' \
    cmd="$work/share/example.sh" expected="$work/share/example.expected" "$source_dir/docs/handset.md"
[ -s "$work/share/example.sh" ] && [ -s "$work/share/example.expected" ] || {
    echo "FAILED: the worked example for cellora-sim was not found in docs/handset.md"
    exit 1
}

. "$source_dir/scripts/debian-root.sh"
t=$SECONDS
debian_root_try "$root" "$work" in_root.sh && status=0 || status=$?
# The window as it was shown, to look at.
if [ -s "$work/share/window.xwd" ] && command -v xwdtopnm >/dev/null; then
    xwdtopnm "$work/share/window.xwd" 2>/dev/null | pnmtopng >"$work/window.png" 2>/dev/null &&
        echo "the window as shown: $work/window.png"
fi
echo "installed, tried and removed in $((SECONDS - t)) s"
exit $status
