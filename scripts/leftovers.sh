#!/usr/bin/env bash
# Runs a command, then fails if it left anything new in the shared temporary
# folders or in the user's home, or, in a git checkout, anything that git
# status shows in the tree: a build and its tests keep what they make in
# their build tree, which git ignores.
#
#   scripts/leftovers.sh COMMAND [ARGS...]
#
# Only what the build and its tests could make counts against it outside the
# tree (names of ours and of the tools the tests run: tmux, Wine, X, Wayland,
# D-Bus, the toolkit's and Mesa's caches, lintian's databases); anything else
# new there is listed but left to whoever else runs on the machine.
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

# The tree's state as git shows it (nothing outside a git checkout).
tree_status() {
    git -C "$tree" -c safe.directory="$tree" status --porcelain --untracked-files=all 2>/dev/null || true
}

before=$(listing | sort -u)
before_tree=$(tree_status)
status=0
"$@" || status=$?
new_since() { comm -13 <(printf '%s\n' "$before") <(listing | sort -u); }
new=$(new_since)
# A server a test stopped may still be on its way out, its lock file with it.
[ -n "$new" ] && sleep 3 && new=$(new_since)
ours='cellora|tmux|mldbm|wine|\.X[0-9]|X11-unix/X|xvfb|Xauth|weston|wayland|dbus|at-spi|gtk|gdk|glib|fontconfig|mesa|dconf|lintian|debootstrap|/\.config/menus|/\.local/share/(applications|desktop-directories|mime|icons)'
left=$(grep -E "$ours" <<<"$new" || true)
others=$(grep -vE "$ours" <<<"$new" || true)
if [ -n "$others" ]; then
    echo "note: new outside the build tree meanwhile, not from names of ours:" >&2
    sed 's/^/  /' <<<"$others" >&2
fi
failed=0
if [ -n "$left" ]; then
    echo "FAIL: $* left these outside its build tree:" >&2
    sed 's/^/  /' <<<"$left" >&2
    failed=1
fi
in_tree=$(comm -13 <(sort <<<"$before_tree") <(tree_status | sort))
if [ -n "$in_tree" ]; then
    echo "FAIL: $* changed the tree outside its build folders (git status):" >&2
    sed 's/^/  /' <<<"$in_tree" >&2
    failed=1
fi
[ $failed -eq 0 ] || exit 1
exit $status
