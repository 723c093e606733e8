// The session bus: whether it is there, and light or dark as the desktop asks
// through its settings portal, followed while the program runs.  Private to
// gtk/.
#ifndef CELLORA_GTK_COLOR_SCHEME_H
#define CELLORA_GTK_COLOR_SCHEME_H

#include <gtk/gtk.h>

namespace platform::gtk {

// Whether the session bus is there to be reached: an address given, or the
// user's bus in the runtime folder.
bool SessionBusThere();

// Only with a session bus that is there: GLib would otherwise start one of
// its own on X11, which outlives us; none is no fault and says nothing.
void FollowColorScheme();

} // namespace platform::gtk

#endif
