// The display's connection watched for its end, so that the program closes
// through its own close path however the end comes: the server going away
// (a hang-up on the connection, or Xlib's last word on a failed one), or,
// on X, another client destroying one of our windows, which the toolkit
// would otherwise answer by ending the process itself.
// Internal to the platform layer.
#ifndef CELLORA_GTK_DISPLAY_WATCH_H
#define CELLORA_GTK_DISPLAY_WATCH_H

#include <gtk/gtk.h>

namespace platform::gtk {

class GtkHost;

// Watches display for host: DisplayLost when the connection ends,
// WindowDestroyedElsewhere when another client destroyed a window of ours.
void WatchDisplay(GdkDisplay *display, GtkHost &host);
void StopWatchingDisplay();

// The windows of ours another client might destroy: one being shown, and
// one the program itself is about to destroy.
void WatchWindow(GtkWindow *window);
void ForgetWindow(GtkWindow *window);

} // namespace platform::gtk

#endif
