// On X, another client may destroy a window of ours: the window, or the
// toolkit's hidden leader, which the toolkit does not expect to lose and
// aborts on.  That is kept from it, and the program closes instead.  Private
// to gtk/.
#ifndef CELLORA_GTK_DISPLAY_WATCH_H
#define CELLORA_GTK_DISPLAY_WATCH_H

#include <gtk/gtk.h>

namespace platform::gtk {

class GtkHost;

// Tells host (WindowDestroyedElsewhere) when another client destroyed a
// window of ours on display; nothing on a display other than X.
void WatchForeignDestroy(GdkDisplay *display, GtkHost &host);

} // namespace platform::gtk

#endif
