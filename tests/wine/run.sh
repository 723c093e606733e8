#!/usr/bin/env bash
# The Wine side of the Windows checks, each on a display of its own:
#   run.sh prefix PREFIX                                  makes the Wine prefix afresh
#   run.sh cleanup PREFIX                                 removes it and what Wine kept beside it
#   run.sh crosscheck PREFIX WIN_PROBE LINUX_PROBE OUT    both builds, same readings, same output
#   run.sh second_launch PREFIX CELLORA WINPROBE          one copy at a time, by class and title
#   run.sh soft_keys PREFIX CELLORA WINPROBE              F1 is Refresh, F2 nothing
#   run.sh screenshot PREFIX CELLORA WINPROBE PNG         a picture of the running program
#   run.sh readme PREFIX PAGE NAME WINPROBE DIR           a page's commands below
#                                                         <!-- test: NAME -->, in a copy of
#                                                         the tree in DIR (PAGE is in it
#                                                         or in its docs/)
# Exits 77 (skipped) when Wine or Xvfb is missing.
set -euo pipefail

mode=$1
prefix=$2
shift 2
# What is kept beside the prefix, and all of it removed, is named from it.
case $prefix in
/?*) ;;
*) echo "FAIL: the prefix must be an absolute path, not '$prefix'" >&2; exit 1 ;;
esac

for tool in wine wineserver Xvfb xvfb-run; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed" >&2
        exit 77
    fi
done

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko to offer, and no menu entries or file associations for
# the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEARCH WINESERVER WINELOADER

# Whatever Wine, Xvfb and xvfb-run keep (the user's folders, the display's
# authority) stays in the build tree beside the prefix, and nothing of the
# user's own desktop leaks in.  TMPDIR is left as it is: Debian 13's Wine
# aborts when it is set, and the one thing Wine keeps outside the prefix,
# its server's folder, is removed after each run (wine_server_dirs).
export HOME=$prefix-home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
unset XDG_RUNTIME_DIR XDG_DATA_DIRS XDG_CONFIG_DIRS
mkdir -p "$HOME"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs one of the modes below under a fresh Xvfb; Wine's processes are all
# gone before the display is.  The display is reached by its abstract
# socket only, so that no /tmp/.X11-unix is made where there was none.
on_display() {
    local status=0
    xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp -nolisten unix" bash "$0" "inner_$mode" "$prefix" "$@" ||
        status=$?
    # The Wine server, gone by now, leaves its folder.
    remove_server_dirs
    return $status
}

# The Wine server's folder for this prefix, named by the prefix's device and
# inode: Debian 12's Wine keeps it under the user's runtime folder where the
# system made one (/run/user/UID, whatever XDG_RUNTIME_DIR says), else in
# /tmp/.wine-UID; Debian 13's in a folder of its own, /tmp/wine-XXXXXX.
remove_server_dirs() {
    [ -d "$prefix" ] || return 0
    local name place
    name=$(printf 'server-%x-%x' "$((16#$(stat -c %D "$prefix")))" "$(stat -c %i "$prefix")")
    for place in "/run/user/$(id -u)/wine" "/tmp/.wine-$(id -u)" "${TMPDIR:-/tmp}"/wine-??????; do
        [ -d "$place/$name" ] && [ -O "$place" ] || continue
        rm -rf -- "${place:?}/$name"
        rmdir "$place" 2>/dev/null || true
    done
}

finish_wine() {
    # A process still running at this point is a failure of its own test;
    # it must not keep the display or the prefix busy.
    if ! timeout 30 wineserver -w; then
        wineserver -k || true
        fail "Wine's processes did not end"
    fi
}

make_prefix() {
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    wine wineboot -i >/dev/null 2>&1 || fail "wineboot could not make $prefix"
    # Unmanaged windows: Wine places and frames them itself, without a
    # window manager, exactly where the program asks.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
        fail "could not set the X11 driver's Managed to N"
    finish_wine
}

probe() {
    wine "$winprobe" "$@"
}

case $mode in
prefix)
    on_display
    ;;

cleanup)
    # The prefix holds a copy of each of Wine's own DLLs, some 700 MB, and
    # is made afresh by each run: it is not kept between runs.
    remove_server_dirs
    rm -rf -- "$prefix" "$HOME"
    echo "removed $prefix"
    ;;

crosscheck | second_launch | soft_keys | screenshot)
    # Run on its own, a check makes the prefix it needs; the picture, taken
    # outside the test run, removes the prefix it made (some 700 MB) again.
    made=
    if [ ! -f "$prefix/system.reg" ]; then
        (mode=prefix && on_display)
        made=1
    fi
    status=0
    on_display "$@" || status=$?
    if [ "$mode" = screenshot ] && [ -n "$made" ]; then
        remove_server_dirs
        rm -rf -- "$prefix" "$HOME"
    fi
    exit $status
    ;;

readme)
    readme=$1 name=$2 winprobe=$3 dir=$4
    block=$(awk -v marker="<!-- test: $name -->" '
        $0 == marker { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$readme")
    [ -n "$block" ] || fail "no commands below <!-- test: $name --> in $readme"
    # The commands run as written, from the top of a copy of the tree the
    # page is in, so that what they make stays in this build tree.
    rm -rf "$dir"
    mkdir -p "$dir/tree"
    tree=$(dirname "$readme")
    [ "$(basename "$tree")" = docs ] && tree=$(dirname "$tree")
    find "$tree" -mindepth 1 -maxdepth 1 ! -name '.git' ! -name 'build*' \
        -exec cp -r {} "$dir/tree/" \;
    printf '%s\n' "$block" >"$dir/commands"
    # The machine ./run.sh and ./test.sh prepare has no make:
    # nothing installs it.  Where this one has, it is hidden from them.
    mkdir -p "$dir/bin"
    for tool in make gmake; do
        printf '#!/bin/sh\necho "%s: not installed by scripts/setup.sh" >&2\nexit 127\n' "$tool" \
            >"$dir/bin/$tool"
        chmod +x "$dir/bin/$tool"
    done
    if [ ! -f "$prefix/system.reg" ]; then
        (mode=prefix && on_display)
    fi
    on_display "$dir" "$winprobe"
    ;;

inner_prefix)
    make_prefix
    ;;

inner_readme)
    dir=$1 winprobe=$2
    cd "$dir/tree"
    PATH=$dir/bin:$PATH
    while IFS= read -r line; do
        echo "\$ $line"
        case $line in
        wine\ *)
            # A window program: it runs until it is closed.
            bash -c "$line" </dev/null &
            app=$!
            probe wait cellora "Cellora 0.8" || fail "no window from: $line"
            probe close cellora "Cellora 0.8"
            status=0
            wait "$app" || status=$?
            [ "$status" -eq 0 ] || fail "ended with $status on close: $line"
            ;;
        *)
            bash -c "$line" </dev/null || fail "failed: $line"
            ;;
        esac
    done <"$dir/commands"
    finish_wine
    echo "the page's commands work as written"
    ;;

inner_crosscheck)
    win_probe=$1 linux_probe=$2 out=$3
    mkdir -p "$out"
    wine "$win_probe" >"$out/crosscheck-windows.txt" || fail "the Windows probe failed"
    finish_wine
    "$linux_probe" >"$out/crosscheck-linux.txt" || fail "the Linux probe failed"
    if ! diff -u "$out/crosscheck-windows.txt" "$out/crosscheck-linux.txt"; then
        fail "our platform layer and Win32 disagree (- Win32 under Wine, + ours)"
    fi
    echo "same output: $(wc -l <"$out/crosscheck-linux.txt") lines"
    ;;

inner_second_launch)
    cellora=$1 winprobe=$2

    # A second copy finds the first by class and title and ends at once with 0.
    wine "$cellora" &
    first=$!
    probe wait cellora "Cellora 0.8" || fail "the first copy shows no window"
    status=0
    timeout 30 wine "$cellora" || status=$?
    [ "$status" -eq 0 ] || fail "the second copy ended with $status, not 0 at once"
    kill -0 "$first" 2>/dev/null || fail "the first copy is gone"
    probe wait cellora "Cellora 0.8" || fail "the first copy's window is gone"
    probe close cellora "Cellora 0.8" || fail "could not close the first copy"
    status=0
    wait "$first" || status=$?
    [ "$status" -eq 0 ] || fail "the first copy ended with $status on close"

    # A window of the same class with another title is not a running copy.
    wine "$winprobe" decoy cellora "Cellora 0.7" &
    decoy=$!
    probe wait cellora "Cellora 0.7" || fail "the decoy shows no window"
    wine "$cellora" &
    copy=$!
    probe wait cellora "Cellora 0.8" || fail "the decoy was taken for a running copy"
    kill -0 "$copy" 2>/dev/null || fail "the copy beside the decoy is gone"
    probe close cellora "Cellora 0.8"
    status=0
    wait "$copy" || status=$?
    [ "$status" -eq 0 ] || fail "the copy ended with $status on close"
    probe close cellora "Cellora 0.7"
    wait "$decoy" || true
    finish_wine
    echo "one copy at a time, by class and title"
    ;;

inner_soft_keys)
    cellora=$1 winprobe=$2
    wine "$cellora" &
    app=$!
    probe waitview cellora "Cellora 0.8" "time running: 0h:0m" || fail "no first report"

    # F2 does nothing: what was typed before it is still there after it.
    probe settext cellora "Cellora 0.8" "typed"
    probe key cellora "Cellora 0.8" F2
    probe type cellora "Cellora 0.8" "x"
    probe waitview cellora "Cellora 0.8" "xtyped" || fail "F2 changed the view: $(probe view cellora 'Cellora 0.8')"

    # F1 is Refresh: the report replaces the typing.
    probe key cellora "Cellora 0.8" F1
    probe waitview cellora "Cellora 0.8" "time running: 0h:0m" || fail "F1 wrote no report"
    view=$(probe view cellora "Cellora 0.8")
    case $view in *typed*) fail "F1 left the typing in the view" ;; esac

    probe close cellora "Cellora 0.8"
    status=0
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with $status on close"
    finish_wine
    echo "soft keys: Refresh on F1, nothing on F2"
    ;;

inner_screenshot)
    cellora=$1 winprobe=$2 png=$3
    wine "$cellora" &
    app=$!
    probe waitview cellora "Cellora 0.8" "time running: 0h:0m" || fail "no first report"
    geometry=$(probe rect cellora "Cellora 0.8")
    sleep 1  # the last paint of the view and the soft keys
    mkdir -p "$(dirname "$png")"
    IFS='x+' read -r width height left top <<<"$geometry"
    xwd -root -silent | xwdtopnm 2>/dev/null |
        pamcut -left "$left" -top "$top" -width "$width" -height "$height" | pnmtopng >"$png" ||
        fail "could not take the picture"
    probe close cellora "Cellora 0.8"
    wait "$app" || true
    finish_wine
    echo "wrote $png ($geometry)"
    ;;

*)
    fail "unknown mode $mode"
    ;;
esac
