#include "gtk/display_watch.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <errno.h>
#include <poll.h>

#include <gdk/wayland/gdkwayland.h>
#endif

#include "gtk/gtk_host.h"

namespace platform::gtk {

namespace {

constexpr const char *kProgram = "cellora-gtk";

GtkHost *s_host; // for Xlib's handlers, which have no user data
int s_connection = -1; // the display's connection, once known
GPollFunc s_poll;

// The display's connection closed: watched no more, and the program told.
void ConnectionLost()
{
    s_connection = -1;
    if (s_host)
        s_host->DisplayLost("the connection was closed");
}

// GLib's poll, with the display's connection looked at before any source
// sees what poll said of it: the toolkit's own source ends the process
// (status 1) on a hang-up, first of all sources.  It is shown nothing of
// that descriptor then, and is run no more; the program closes instead.
gint PollWatchingConnection(GPollFD *fds, guint count, gint timeout)
{
    gint ready = s_poll(fds, count, timeout);
    if (ready <= 0 || s_connection < 0)
        return ready;
    bool hungUp = false;
    for (guint i = 0; i < count; ++i)
        hungUp |= fds[i].fd == s_connection && (fds[i].revents & (G_IO_HUP | G_IO_ERR | G_IO_NVAL));
    if (!hungUp)
        return ready;
    for (guint i = 0; i < count; ++i) {
        if (fds[i].fd == s_connection && fds[i].revents) {
            fds[i].revents = 0;
            --ready;
        }
    }
    ConnectionLost();
    return ready;
}

void WatchConnection(int fd)
{
    if (fd < 0 || s_connection >= 0 || s_poll)
        return;
    s_connection = fd;
    s_poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, PollWatchingConnection);
}

#ifdef GDK_WINDOWING_WAYLAND
// The toolkit's Wayland source flushes what it has to send as it prepares,
// before the poll, and ends the process (status 1) when the compositor has
// gone.  A source before it looks first, without blocking: a hang-up, or a
// flush of its own that finds the connection closed, makes it ready, and
// GLib prepares no source of lower priority once one is ready.  The
// program then closes through its own close path and runs the loop no
// more.  What our flush sent, the toolkit's has no need to.
struct ConnectionSource {
    GSource base;
    wl_display *display;
    int fd;
};

GSource *s_connectionSource;

bool ConnectionClosed(const ConnectionSource &c)
{
    pollfd p = {c.fd, 0, 0}; // a hang-up or an error is always reported
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    return wl_display_flush(c.display) < 0 && errno == EPIPE;
}

gboolean ConnectionPrepare(GSource *source, gint *timeout)
{
    *timeout = -1;
    return s_connection >= 0 && ConnectionClosed(*reinterpret_cast<ConnectionSource *>(source));
}

gboolean ConnectionDispatch(GSource *source, GSourceFunc callback, gpointer data)
{
    (void)source;
    (void)callback;
    (void)data;
    if (s_connection >= 0)
        ConnectionLost();
    // The host runs the loop no more once the display is lost.
    return G_SOURCE_REMOVE;
}

GSourceFuncs kConnectionFuncs = {ConnectionPrepare, nullptr, ConnectionDispatch, nullptr, nullptr, nullptr};

void WatchWaylandConnection(wl_display *display)
{
    WatchConnection(wl_display_get_fd(display));
    auto *c = reinterpret_cast<ConnectionSource *>(g_source_new(&kConnectionFuncs, sizeof(ConnectionSource)));
    c->display = display;
    c->fd = wl_display_get_fd(display);
    s_connectionSource = &c->base;
    g_source_set_priority(s_connectionSource, G_PRIORITY_HIGH);
    g_source_attach(s_connectionSource, nullptr);
}
#endif

#ifdef GDK_WINDOWING_X11
// Our windows as the X server knows them.  The toolkit names a window's X
// id only through calls it has retired, so each is learnt from the server:
// the first map of a managed (not override-redirect) window of ours goes
// to the window shown longest ago that has none yet.  The toolkit's hidden
// leader window, which the window names as its client leader, is known as
// well: destroying it ends the toolkit just the same.
struct Known {
    GtkWindow *window; // null for the leader
    ::Window id;
};
std::vector<Known> s_known;
std::vector<GtkWindow *> s_waiting;
bool s_windowGone = false;
// The handler the toolkit last set; ours stays the one Xlib calls.
XErrorHandler s_toolkitErrors;
bool s_holdingErrors = false;

// Xlib's last word on a connection that failed while it was reading or
// writing, before our watch saw it close: Xlib lets the process run no
// further (GDK would use the dead connection again at once), so it ends
// here, at once, as Xlib itself would.  errno by now says nothing of why.
int XConnectionFailed(Display *display)
{
    (void)display;
    fprintf(stderr, "%s: lost the display (the connection to the X server failed); closing\n", kProgram);
    _exit(0);
}

bool IsKnown(::Window id)
{
    return std::any_of(s_known.begin(), s_known.end(), [id](const Known &k) { return k.id == id; });
}

gboolean TellGone(gpointer data)
{
    (void)data;
    if (s_host)
        s_host->WindowDestroyedElsewhere();
    return G_SOURCE_REMOVE;
}

// A window of ours was destroyed by another client: the program is told
// from its own loop, never from inside Xlib.
void Gone()
{
    if (s_windowGone)
        return;
    s_windowGone = true;
    g_idle_add_full(G_PRIORITY_HIGH, TellGone, nullptr, nullptr);
}

// A request on a window of ours that another client destroyed fails, often
// before its DestroyNotify is read; so do the toolkit's later requests on it
// and on what it drew with, until the program has closed it.  Expected, and
// no reason to end the process.  Any other error is the toolkit's to judge.
int XRequestFailed(Display *display, XErrorEvent *error)
{
    if (!s_windowGone && IsKnown(error->resourceid))
        Gone();
    if (s_windowGone)
        return 0;
    if (s_toolkitErrors)
        return s_toolkitErrors(display, error);
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "%s: X error: %s (request %d); closing\n", kProgram, text, error->request_code);
    exit(1);
}

::Window ClientLeader(Display *display, ::Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    ::Window leader = None;
    Atom property = XInternAtom(display, "WM_CLIENT_LEADER", False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        leader = *reinterpret_cast<::Window *>(data);
    if (data)
        XFree(data);
    return leader;
}

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);

SetErrorHandler XlibSetErrorHandler()
{
    static auto set = reinterpret_cast<SetErrorHandler>(dlsym(RTLD_NEXT, "XSetErrorHandler"));
    return set;
}

gboolean OnXEvent(GdkX11Display *display, gpointer event, gpointer data)
{
    (void)display;
    (void)data;
    const XEvent *e = static_cast<const XEvent *>(event);
    // The first event names the connection.
    WatchConnection(ConnectionNumber(e->xany.display));
    if (e->type == MapNotify && e->xmap.event == e->xmap.window && !e->xmap.override_redirect) {
        if (!IsKnown(e->xmap.window) && !s_waiting.empty()) {
            s_known.push_back({s_waiting.front(), e->xmap.window});
            s_waiting.erase(s_waiting.begin());
            ::Window leader = ClientLeader(e->xany.display, e->xmap.window);
            if (leader != None && !IsKnown(leader))
                s_known.push_back({nullptr, leader});
        }
    } else if (e->type == DestroyNotify && e->xdestroywindow.event == e->xdestroywindow.window) {
        if (!IsKnown(e->xdestroywindow.window))
            return FALSE; // one the toolkit destroyed itself
        // Not one the program destroyed: the toolkit would take it for a
        // fatal fault.  Kept from it; the program closes instead.
        Gone();
        return TRUE;
    }
    return FALSE;
}
#endif

} // namespace

void WatchDisplay(GdkDisplay *display, GtkHost &host)
{
    s_host = &host;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        XSetIOErrorHandler(XConnectionFailed);
        s_toolkitErrors = XlibSetErrorHandler()(XRequestFailed);
        s_holdingErrors = true;
        g_signal_connect(display, "xevent", G_CALLBACK(OnXEvent), nullptr);
    }
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
        WatchWaylandConnection(gdk_wayland_display_get_wl_display(display));
#endif
    (void)display;
}

void StopWatchingDisplay()
{
    if (s_poll) {
        g_main_context_set_poll_func(nullptr, s_poll);
        s_poll = nullptr;
    }
    s_connection = -1;
    s_host = nullptr;
#ifdef GDK_WINDOWING_WAYLAND
    if (s_connectionSource) {
        g_source_destroy(s_connectionSource);
        g_source_unref(s_connectionSource);
        s_connectionSource = nullptr;
    }
#endif
#ifdef GDK_WINDOWING_X11
    if (s_holdingErrors) {
        s_holdingErrors = false;
        XlibSetErrorHandler()(s_toolkitErrors);
    }
    s_known.clear();
    s_waiting.clear();
#endif
}

void WatchWindow(GtkWindow *window)
{
#ifdef GDK_WINDOWING_X11
    bool known = std::any_of(s_known.begin(), s_known.end(), [window](const Known &k) { return k.window == window; });
    if (!known && std::find(s_waiting.begin(), s_waiting.end(), window) == s_waiting.end())
        s_waiting.push_back(window);
#else
    (void)window;
#endif
}

void ForgetWindow(GtkWindow *window)
{
#ifdef GDK_WINDOWING_X11
    s_known.erase(std::remove_if(s_known.begin(), s_known.end(), [window](const Known &k) { return k.window == window; }),
                  s_known.end());
    s_waiting.erase(std::remove(s_waiting.begin(), s_waiting.end(), window), s_waiting.end());
#else
    (void)window;
#endif
}

} // namespace platform::gtk

#ifdef GDK_WINDOWING_X11
// The toolkit sets its own error handler around each of its error traps,
// and an error read while one is set that is not its own ends the process;
// with our window destroyed by another client, that is the failed request
// of a moment before.  So ours stays the handler Xlib calls, and what the
// toolkit sets is the one ours passes the errors on to.  Before the watch
// starts, and after, Xlib's own is set as asked.
extern "C" XErrorHandler XSetErrorHandler(XErrorHandler handler)
{
    using namespace platform::gtk;
    if (!s_holdingErrors)
        return XlibSetErrorHandler()(handler);
    return std::exchange(s_toolkitErrors, handler);
}
#endif
