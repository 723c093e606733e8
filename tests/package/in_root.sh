#!/bin/bash
# Inside a fresh Debian root: installs the packages with apt, tries each of
# their programs and installed files, removes them and checks that nothing
# of them is left.  The packages and the worked example are in /mnt/cellora.
set -uo pipefail

# in_root.sh --window EXEC_LINE: starts the program by EXEC_LINE on a new
# Xvfb display and succeeds once its window is there, with the program's
# title; a picture of the screen is left in /mnt/cellora/window.xwd.
if [ "${1:-}" = --window ]; then
    mkdir -p -m 0700 /run/user/0
    Xvfb :7 -screen 0 720x1280x24 -nolisten tcp >/checks/xvfb.log 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.1; done
    DISPLAY=:7 XDG_RUNTIME_DIR=/run/user/0 sh -c "exec $2" >/checks/gtk.log 2>&1 &
    app=$!
    shown=1
    # Up to half a minute: under an emulator GTK takes its time.
    for _ in $(seq 300); do
        if DISPLAY=:7 xwininfo -root -tree 2>/dev/null | grep -q '"Cellora'; then shown=0; break; fi
        sleep 0.1
    done
    if [ $shown -eq 0 ]; then
        sleep 1  # for the first report to be drawn
        DISPLAY=:7 xwd -root -silent >/mnt/cellora/window.xwd 2>/dev/null || rm -f /mnt/cellora/window.xwd
    else
        cat /checks/xvfb.log /checks/gtk.log
    fi
    kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
    kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
    exit $shown
fi
export DEBIAN_FRONTEND=noninteractive
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Every file and folder of the root, but for apt's and dpkg's own records
# and caches, the user's home (the programs run there), what this script
# writes and the places mounted for the run.
files() {
    find / -xdev \( -path /mnt -o -path /var/lib/apt -o -path /var/lib/dpkg \
        -o -path /var/cache -o -path /var/log -o -path /tmp -o -path /run -o -path /root \
        -o -path /checks \) -prune -o -print | sort
}

# Once with a fresh list of the mirror's packages if the root's is stale.
apt_get() {
    apt-get "$@" >>/checks/apt.log 2>&1 ||
        { apt-get update -qq >>/checks/apt.log 2>&1 && apt-get "$@" >>/checks/apt.log 2>&1; } || {
        cat /checks/apt.log
        echo "FAILED: apt-get $*"
        exit 1
    }
}

mkdir -p /checks
debs=(/mnt/cellora/*.deb)
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
# The terminal program's package brings no toolkit with it.
terminal_deb=$(ls /mnt/cellora/cellora_*.deb)
toolkit=$(apt-get install -s --no-install-recommends "$terminal_deb" 2>&1 |
          sed -n 's/^Inst \(lib\(gtk\|gdk\|wayland\|x11\|cairo\|pango\)[^ ]*\).*/\1/p')
if [ -z "$toolkit" ]; then
    pass "cellora installs without a toolkit or display library"
else
    fail "cellora would bring in: $toolkit"
fi
# What the packages depend on comes first, so that what they leave behind
# can be told apart from what their dependencies' set-up makes (a machine
# id, system users, ...).
for deb in "${debs[@]}"; do
    apt_get satisfy -y -qq --no-install-recommends "$(dpkg-deb -f "$deb" Depends)"
done
files >/checks/before.list
apt_get install -y -qq --no-install-recommends "${debs[@]}"
pass "apt-get install ${debs[*]##*/}"

# The worked example gives the report shown beside it, then the empty
# line that follows each shown view.
(cd /mnt/cellora && bash example.sh) >/checks/example.out 2>&1
if diff <(cat /mnt/cellora/example.expected; echo) /checks/example.out; then
    pass "cellora-sim: the worked example"
else
    fail "cellora-sim: the worked example gives another report"
fi

version=$(timeout 5 cellora --version </dev/null 2>&1)
status=$?
if [ $status -eq 0 ] && [ "$version" = "cellora 0.8" ]; then
    pass "cellora --version: $version"
else
    fail "cellora --version: status $status, said: $version"
fi

if page=$(man -w cellora) && [ "$page" = /usr/share/man/man1/cellora.1.gz ]; then
    pass "man -w cellora: $page"
else
    fail "man -w cellora: ${page:-nothing}"
fi
for page in cellora cellora-sim cellora-gtk; do
    [ -e /usr/bin/$page ] || continue
    if out=$(MANWIDTH=80 man --warnings $page 2>&1 >/dev/null) && [ -z "$out" ]; then
        pass "man $page renders without a warning"
    else
        fail "man $page: $out"
    fi
done

desktop=/usr/share/applications/io.github.cellora.Cellora.desktop
metainfo=/usr/share/metainfo/io.github.cellora.Cellora.metainfo.xml
if [ -e /usr/bin/cellora-gtk ]; then
    if desktop-file-validate "$desktop"; then pass "desktop-file-validate"; else fail "desktop-file-validate"; fi
    if appstreamcli validate --no-net "$metainfo" >/checks/appstream.log 2>&1; then
        pass "appstreamcli validate --no-net"
    else
        cat /checks/appstream.log
        fail "appstreamcli validate --no-net"
    fi
    for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
        [ -f /usr/share/icons/hicolor/$size/apps/io.github.cellora.Cellora.png ] ||
            fail "no $size icon"
    done
    # Drawn as scalable icons, the application's and its symbolic variant.
    [ -f /usr/share/icons/hicolor/scalable/apps/io.github.cellora.Cellora.svg ] || fail "no scalable icon"
    [ -f /usr/share/icons/hicolor/symbolic/apps/io.github.cellora.Cellora-symbolic.svg ] ||
        fail "no symbolic icon"

    # Started as a launcher starts it, from the entry's Exec line, on a
    # display of its own, in a network namespace of its own so that no
    # display of the machine's can be taken for it.
    exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
    if unshare --net bash "$0" --window "$exec_line"; then
        pass "the entry's Exec line ($exec_line) shows the window on Xvfb"
    else
        fail "the entry's Exec line ($exec_line) showed no window"
    fi
else
    echo "note: there is no window program (cellora-gtk was not built)"
fi

# Removed: the root is as it was before the packages came.
dpkg -L "${packages[@]}" >/checks/package.list
apt_get purge -y -qq "${packages[@]}"
files >/checks/after.list
changed=$(diff /checks/before.list /checks/after.list | sed -n 's/^[<>] //p')
while read -r path; do
    [ -e "$path" ] && [ ! -d "$path" ] && changed+=$'\n'"$path"
done </checks/package.list
changed=$(sed '/^$/d' <<<"$changed")
if [ -z "$changed" ]; then
    pass "removing the packages leaves nothing behind"
else
    fail "removing the packages left the root changed:"$'\n'"$changed"
fi

if [ $failures -eq 0 ]; then
    echo "all checks passed in the Debian root"
else
    echo "$failures checks failed in the Debian root"
fi
[ $failures -eq 0 ]
