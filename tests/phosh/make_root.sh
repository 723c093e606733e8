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

why=$(debian_root_unavailable "$suite")
folder=$(dirname "$root")
if [ -z "$why" ] && [ -d "$folder" ] && [ "$(stat -c %u "$folder")" -ne 0 ]; then
    why="$folder is not root's, and a root made there would leave root's files in it"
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
