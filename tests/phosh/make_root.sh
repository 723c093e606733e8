#!/usr/bin/env bash
# A Debian 13 root with the phone shell, its compositor and the tools that
# take its pictures and type into it, for the window program's tests in the
# shell.  Made once in ROOT_DIR and kept; a second run only installs what a
# changed package list adds.  Exits 77 (skipped), saying why, where no root
# can be made.
#   make_root.sh ROOT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/debian-root.sh"
root=${1:?usage: make_root.sh ROOT_DIR}
suite=trixie

# Only root makes a root, and only in a build tree of root's: one made in a
# user's would leave root's files there (./test.sh run as root in a user's
# tree goes on as that user, so it says so too).
folder=$(dirname "$root")
if [ -d "$folder" ] && [ "$(stat -c %u "$folder")" -ne 0 ]; then
    why="the build tree is $(stat -c %U "$folder")'s, and a root made there would leave root's files in it; it runs as root in a tree of root's"
else
    why=$(debian_root_unavailable "$suite")
fi
if [ -n "$why" ]; then
    echo "SKIPPED: no Debian $suite root for the phone shell: $why"
    exit 77
fi

# The shell and its compositor, the settings it reads, a session bus, the
# portal that tells applications light or dark, the window program's own
# libraries, the fonts and icons a phone has, and a stock application to set
# beside the window.
packages=(
    phosh phoc gnome-settings-daemon-common dbus dbus-daemon dbus-bin
    dconf-service dconf-gsettings-backend libglib2.0-bin
    xdg-desktop-portal xdg-desktop-portal-gtk
    grim wtype
    libgtk-4-1 libadwaita-1-0
    fonts-cantarell fonts-dejavu-core adwaita-icon-theme
    gnome-calculator librsvg2-common
)
start=$SECONDS
debian_root_make "$root" "$(dpkg --print-architecture)" "$suite" "${packages[@]}"
echo "Debian $suite root with the phone shell ready in $((SECONDS - start)) s"
