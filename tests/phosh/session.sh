#!/bin/bash
# Inside the phone shell's root: a session bus and the shell on its
# compositor, headless, at the phone's size its compositor's own settings give
# (720 x 1440 pixels at scale 2).  The caller names the session's folders,
# the bus's address and the desktop; everything else the tests run joins the
# session through them.
#   session.sh [COLOR_SCHEME]     (default, prefer-light or prefer-dark)
set -eu
export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
# The bus outlives this script, which the compositor replaces; it ends with
# the process namespace the tests run the session in.
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --fork
gsettings set org.gnome.desktop.interface color-scheme "${1:-default}"
exec phoc -S -C /usr/share/phosh/phoc.ini -E "/usr/libexec/phosh -U"
