#include "gtk_host.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "seam/input.h"
#include "color_scheme.h"
#include "display_watch.h"
#include "text_measure.h"
#include "top_window.h"

namespace platform::gtk {

namespace {

constexpr const char *kProgram = "cellora-gtk";

// Adds a word to a comma-separated list in the environment.
void AddToEnvList(const char *name, const char *word)
{
    std::string list = getenv(name) ? getenv(name) : "";
    list += list.empty() ? word : std::string(",") + word;
    setenv(name, list.c_str(), 1);
}

// A text view redrawn once a minute gains nothing from the GPU, and the GL
// renderer costs a start of hundreds of milliseconds, a hundred megabytes
// and the rasteriser's threads on a machine without one.  A renderer the
// user chose wins.  GL is turned off the way the toolkit running now knows
// (GDK_DISABLE from 4.16, a debug flag before), which may be newer than the
// one built against.
void ChooseRenderer()
{
    if (getenv("GSK_RENDERER"))
        return;
    setenv("GSK_RENDERER", "cairo", 1);
    if (gtk_get_major_version() > 4 || gtk_get_minor_version() >= 16)
        AddToEnvList("GDK_DISABLE", "gl");
    else
        AddToEnvList("GDK_DEBUG", "gl-disable");
}

// The launcher's token, as the environment the process was started with
// has it: the toolkit takes it out of the environment as it loads, before
// the program runs.
std::string LaunchToken()
{
    gchar *environment = nullptr;
    gsize size = 0;
    if (!g_file_get_contents("/proc/self/environ", &environment, &size, nullptr))
        return {};
    std::string token;
    std::string_view all(environment, size);
    for (std::string_view name : {"XDG_ACTIVATION_TOKEN=", "DESKTOP_STARTUP_ID="}) {
        for (size_t at = 0; at < all.size() && token.empty();) {
            size_t end = std::min(all.find('\0', at), all.size());
            std::string_view entry = all.substr(at, end - at);
            if (entry.substr(0, name.size()) == name)
                token = entry.substr(name.size());
            at = end + 1;
        }
        if (!token.empty())
            break;
    }
    g_free(environment);
    return token;
}

// Run from the build tree, the program's icon is beside it there, where
// the build draws the icon theme (shell/cellora-gtk, icons/hicolor); an
// installed program finds it in the desktop's theme.
void AddIconsOfBuildTree()
{
    char *exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe)
        return;
    char *dir = g_path_get_dirname(exe);
    char *icons = g_build_filename(dir, "..", "icons", nullptr);
    char *hicolor = g_build_filename(icons, "hicolor", nullptr);
    if (g_file_test(hicolor, G_FILE_TEST_IS_DIR))
        gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), icons);
    g_free(hicolor);
    g_free(icons);
    g_free(dir);
    g_free(exe);
}

// The core's next timer, as the ready time of a source of its own.
gboolean TimerDue(GSource *source, GSourceFunc callback, gpointer data)
{
    (void)callback;
    (void)data;
    g_source_set_ready_time(source, -1);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs kTimerFuncs = {nullptr, nullptr, TimerDue, nullptr, nullptr, nullptr};

gboolean WatchReady(int fd, GIOCondition condition, gpointer data)
{
    // GLib's conditions are poll's events.
    static_cast<Watches *>(data)->Dispatch(fd, short(condition));
    return G_SOURCE_CONTINUE;
}

// How many descriptors the toolkit is given room for: its main context's
// wake-up, the display's connection, the session bus, the settings' and
// icons' files.  Measured: from 20 open in all it starts without a word.
constexpr int kToolkitDescriptors = 16;

// Whether that many more descriptors can be opened now.
bool DescriptorsLeft(int wanted)
{
    int opened[kToolkitDescriptors];
    int n = 0;
    while (n < wanted && (opened[n] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0)
        ++n;
    for (int i = 0; i < n; ++i)
        close(opened[i]);
    return n == wanted;
}

} // namespace

GtkHost::GtkHost() : DesktopHost(kProgram) {}

GtkHost::~GtkHost()
{
    Stop();
}

bool GtkHost::Start()
{
    // Taken before GTK starts any thread, so that every thread leaves them
    // to our descriptor, and before the display is opened: the exit guard
    // that comes with them ends the process on a signal even while the
    // toolkit waits on a display that doesn't answer.
    desktop_.TakeSignals({SIGINT, SIGTERM, SIGHUP, SIGQUIT});

    // The launcher's token for bringing our window to the front: the toolkit
    // takes it for the window of this copy, and a second copy hands it to
    // the first with its raise, as it shows no window of its own.
    desktop_.singleCopy.activation = LaunchToken();
    ChooseRenderer();
    // A screen reader is reached over the session bus: without one the
    // toolkit's accessibility would only warn, at every start.
    if (!SessionBusThere() && !getenv("GTK_A11Y"))
        setenv("GTK_A11Y", "none", 1);
    // The toolkit names the program to screen readers (and gives X11
    // windows their class) by the program's name: the one people know.
    // The desktop's id goes to each window as its Wayland app id.
    g_set_prgname(kAppName);
    g_set_application_name(kAppName);
    // The toolkit ends the process with a trap when it can't make a
    // descriptor of its own: the user is told why instead.
    if (!DescriptorsLeft(kToolkitDescriptors)) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        fprintf(stderr, "%s: too few file descriptors left to open a window (the limit is %llu: ulimit -n)\n",
                kProgram, static_cast<unsigned long long>(limit.rlim_cur));
        return false;
    }
    if (!gtk_init_check()) {
        const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
        fprintf(stderr, "%s: can't open a display (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\")\n", kProgram,
                x ? x : "", wayland ? wayland : "");
        return false;
    }
    started_ = true;
    AddIconsOfBuildTree();
    gtk_window_set_default_icon_name(kAppId);
    measure_ = std::make_unique<TextMeasure>(gtk_label_new(nullptr));
    auto remeasure = +[](GObject *, GParamSpec *, gpointer data) { static_cast<GtkHost *>(data)->Remeasure(); };
    GtkSettings *settings = gtk_settings_get_default();
    g_signal_connect(settings, "notify::gtk-font-name", G_CALLBACK(remeasure), this);
    g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(remeasure), this);

    // GLib's loop waits on the desktop's descriptors from now on, those
    // there are and those added later (the single copy's, next).
    timer_ = g_source_new(&kTimerFuncs, sizeof(GSource));
    g_source_attach(timer_, nullptr);
    desktop_.Loop().SetOwner(this);

    desktop_.OpenSingleCopy([] { return std::string("in a window"); });
    FollowColorScheme();
    WatchForeignDestroy(gdk_display_get_default(), *this);
    return true;
}

void GtkHost::WindowDestroyedElsewhere()
{
    fprintf(stderr, "%s: the window was destroyed by another program; closing\n", kProgram);
    AskToClose();
}

void GtkHost::Added(int fd, short events)
{
    sources_[fd] = g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, GIOCondition(events | G_IO_HUP | G_IO_ERR), WatchReady,
                                      &desktop_.Loop(), nullptr);
}

void GtkHost::Removed(int fd)
{
    auto it = sources_.find(fd);
    if (it == sources_.end())
        return;
    g_source_remove(it->second);
    sources_.erase(it);
}

void GtkHost::Stop()
{
    desktop_.Close();
    top_.reset();
    desktop_.Loop().SetOwner(nullptr);
    for (const auto &[fd, id] : sources_)
        g_source_remove(id);
    sources_.clear();
    if (timer_) {
        g_source_destroy(timer_);
        g_source_unref(timer_);
        timer_ = nullptr;
    }
    measure_.reset();
}

void GtkHost::Wait(uint64_t deadlineMs)
{
    if (!started_) {
        DesktopHost::Wait(deadlineMs);
        return;
    }
    // GLib's clock is the machine's monotonic clock, the core's too.
    g_source_set_ready_time(timer_, deadlineMs == UINT64_MAX ? -1 : gint64(deadlineMs) * 1000);
    g_main_context_iteration(nullptr, TRUE);
}

void GtkHost::Poll()
{
    if (!started_)
        DesktopHost::Poll();
    else
        g_main_context_iteration(nullptr, FALSE);
}

void GtkHost::ReadPower(SYSTEM_POWER_STATUS_EX &status)
{
    DesktopHost::ReadPower(status);
    noBattery_ = status.BatteryFlag == BATTERY_FLAG_NO_BATTERY || status.BatteryLifePercent == 255;
    lastPower_ = status;
}

void GtkHost::Present(const Frame &frame)
{
    if (!started_)
        return;
    // The program's window gone, ours goes with it.
    if (!frame.window) {
        top_.reset();
        return;
    }
    if (!top_)
        top_ = std::make_unique<TopWindow>(*this);
    top_->Show(frame);
}

void GtkHost::RoomChanged(int width, int height)
{
    if (width == roomWidth_ && height == roomHeight_)
        return;
    roomWidth_ = width;
    roomHeight_ = height;
    ScreenSizeChanged();
}

void GtkHost::Remeasure()
{
    if (!measure_)
        return;
    measure_->Refresh();
    if (top_)
        top_->Remeasured();
    TextMetricsChanged();
}

void GtkHost::ScreenSize(int &cols, int &rows)
{
    if (roomWidth_ > 0 && roomHeight_ > 0) {
        cols = roomWidth_;
        rows = roomHeight_;
    } else if (measure_) {
        DefaultRoom(*measure_, cols, rows);
    } else {
        Host::ScreenSize(cols, rows);
    }
}

int GtkHost::TextWidth(std::u16string_view run)
{
    return measure_ ? measure_->TextWidth(run) : Host::TextWidth(run);
}

int GtkHost::LineHeight()
{
    return measure_ ? measure_->LineHeight() : Host::LineHeight();
}

int GtkHost::ScrollBarWidth()
{
    // The scroll bar is drawn over the margin, beside the text, as the
    // desktop's overlay scroll bars are: it takes no room from the text.
    return 0;
}

} // namespace platform::gtk
