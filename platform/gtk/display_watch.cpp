#include "display_watch.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include "gtk_host.h"

namespace platform::gtk {

#ifdef GDK_WINDOWING_X11
// GTK 4.18 marks its X11 calls deprecated; they are still the only way to
// know which of the X server's windows are the toolkit's.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

gboolean OnXEvent(GdkX11Display *display, gpointer event, gpointer host)
{
    const XEvent *e = static_cast<const XEvent *>(event);
    if (e->type != DestroyNotify || e->xdestroywindow.event != e->xdestroywindow.window)
        return FALSE;
    GdkSurface *surface = gdk_x11_surface_lookup_for_display(GDK_DISPLAY(display), e->xdestroywindow.window);
    // One the toolkit destroyed itself, or none of ours.
    if (!surface || gdk_surface_is_destroyed(surface))
        return FALSE;
    static_cast<GtkHost *>(host)->WindowDestroyedElsewhere();
    return TRUE;
}

} // namespace

void WatchForeignDestroy(GdkDisplay *display, GtkHost &host)
{
    if (GDK_IS_X11_DISPLAY(display))
        g_signal_connect(display, "xevent", G_CALLBACK(OnXEvent), &host);
}

G_GNUC_END_IGNORE_DEPRECATIONS
#else
void WatchForeignDestroy(GdkDisplay *display, GtkHost &host)
{
    (void)display;
    (void)host;
}
#endif

} // namespace platform::gtk
