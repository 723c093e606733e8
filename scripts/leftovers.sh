#!/usr/bin/env bash
# Runs a command, then fails if it left anything new in the shared temporary
# folders or in the user's home: a build and its tests keep what they make in
# their build tree.  The tree itself is not looked at.
#
#   scripts/leftovers.sh COMMAND [ARGS...]
#
# Anything else that writes there meanwhile is counted too, so this belongs
# on a machine that runs nothing else, as CI's does.
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)

listing() {
    local place
    for place in /tmp /var/tmp /dev/shm; do
        [ -d "$place" ] && find "$place" -maxdepth 2 -path "$tree" -prune -o -print 2>/dev/null
    done
    find "$HOME" -maxdepth 3 -path "$tree" -prune -o -print 2>/dev/null
    true
}

before=$(listing | sort -u)
status=0
"$@" || status=$?
left=$(comm -13 <(printf '%s\n' "$before") <(listing | sort -u))
if [ -n "$left" ]; then
    echo "FAIL: $* left these outside its build tree:" >&2
    sed 's/^/  /' <<<"$left" >&2
    exit 1
fi
exit $status
