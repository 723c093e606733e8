#include "gtk/gtk_host.h"

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "coredll/display.h"
#include "coredll/input.h"
#include "coredll/window.h"
#include "gtk/display_watch.h"
#include "gtk/text_measure.h"
#include "gtk/top_window.h"
#include "signals/signals.h"

namespace platform::gtk {

namespace {

constexpr const char *kProgram = "cellora-gtk";
// The name the desktop knows the program by: its .desktop file, its icon,
// the Wayland app id and the X11 class.
constexpr const char *kAppId = "io.github.cellora.Cellora";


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

// The core's next timer, as the ready time of a source of its own.
gboolean TimerDue(GSource *source, GSourceFunc callback, gpointer data)
{
    (void)callback;
    (void)data;
    g_source_set_ready_time(source, -1);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs kTimerFuncs = {nullptr, nullptr, TimerDue, nullptr, nullptr, nullptr};

gboolean SignalsReady(int fd, GIOCondition condition, gpointer data)
{
    (void)fd;
    (void)condition;
    static_cast<GtkHost *>(data)->ReadSignals();
    return G_SOURCE_CONTINUE;
}

gboolean RegistryReady(int fd, GIOCondition condition, gpointer data)
{
    (void)fd;
    (void)condition;
    static_cast<GtkHost *>(data)->ServeRegistry();
    return G_SOURCE_CONTINUE;
}

// Light or dark, as the desktop asks through its settings portal (0 no
// preference, 1 dark, 2 light): GTK 4.8 follows the desktop's theme but not
// this wish, which phone shells and desktops express this way.
void TakeColorScheme(GVariant *value)
{
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant *inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     g_variant_get_uint32(value) == 1, nullptr);
    if (value)
        g_variant_unref(value);
}

void ColorSchemeRead(GObject *bus, GAsyncResult *result, gpointer data)
{
    (void)data;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply)
        return; // no portal: the desktop's theme alone
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    TakeColorScheme(value);
}

void SettingChanged(GDBusConnection *bus, const char *sender, const char *path, const char *interface,
                    const char *signal, GVariant *parameters, gpointer data)
{
    (void)bus, (void)sender, (void)path, (void)interface, (void)signal, (void)data;
    const char *group = nullptr, *key = nullptr;
    GVariant *value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &group, &key, &value);
    if (g_str_equal(group, "org.freedesktop.appearance") && g_str_equal(key, "color-scheme"))
        TakeColorScheme(value);
    else if (value)
        g_variant_unref(value);
}

void BusReady(GObject *source, GAsyncResult *result, gpointer data)
{
    (void)source;
    (void)data;
    GDBusConnection *bus = g_bus_get_finish(result, nullptr);
    if (!bus)
        return;
    constexpr const char *kPortal = "org.freedesktop.portal.Desktop";
    constexpr const char *kPath = "/org/freedesktop/portal/desktop";
    constexpr const char *kSettings = "org.freedesktop.portal.Settings";
    g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, SettingChanged, nullptr, nullptr);
    g_dbus_connection_call(bus, kPortal, kPath, kSettings, "Read",
                           g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, ColorSchemeRead, nullptr);
    // Kept for the signal, for the life of the process.
}

// Only a session bus that is there: GLib would otherwise start one of its
// own on X11, which outlives us.
void FollowColorScheme()
{
    const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    std::string bus = runtime ? std::string(runtime) + "/bus" : "";
    if ((address && *address) || (!bus.empty() && access(bus.c_str(), F_OK) == 0))
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, BusReady, nullptr);
}

} // namespace

GtkHost::GtkHost() = default;

GtkHost::~GtkHost()
{
    Stop();
    if (signalFd_ >= 0)
        close(signalFd_);
}

bool GtkHost::Start()
{
    // Taken before GTK starts any thread, so that every thread leaves them
    // to our descriptor.
    signalFd_ = OpenSignalFd(kProgram, {SIGINT, SIGTERM, SIGHUP});

    ChooseRenderer();
    g_set_prgname(kAppId);
    g_set_application_name("Cellora");
    if (!gtk_init_check()) {
        const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
        fprintf(stderr, "%s: can't open a display (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\")\n", kProgram,
                x ? x : "", wayland ? wayland : "");
        return false;
    }
    started_ = true;
    gtk_window_set_default_icon_name(kAppId);
    measure_ = std::make_unique<TextMeasure>(gtk_label_new(nullptr));
    auto remeasure = +[](GObject *, GParamSpec *, gpointer data) {
        auto *host = static_cast<GtkHost *>(data);
        if (host->Lost())
            return;
        host->Measure().Refresh();
        host->Refit();
    };
    GtkSettings *settings = gtk_settings_get_default();
    g_signal_connect(settings, "notify::gtk-font-name", G_CALLBACK(remeasure), this);
    g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(remeasure), this);

    registry_.Open(kProgram);
    FollowColorScheme();

    timer_ = g_source_new(&kTimerFuncs, sizeof(GSource));
    g_source_attach(timer_, nullptr);
    auto add = [this](GSource *source) {
        g_source_attach(source, nullptr);
        sources_.push_back(source);
    };
    if (signalFd_ >= 0) {
        GSource *s = g_unix_fd_source_new(signalFd_, G_IO_IN);
        g_source_set_callback(s, G_SOURCE_FUNC(SignalsReady), this, nullptr);
        add(s);
    }
    if (registry_.Fd() >= 0) {
        GSource *s = g_unix_fd_source_new(registry_.Fd(), G_IO_IN);
        g_source_set_callback(s, G_SOURCE_FUNC(RegistryReady), this, nullptr);
        add(s);
    }
    WatchDisplay(gdk_display_get_default(), *this);
    return true;
}

void GtkHost::Stop()
{
    registry_.Close();
    tops_.clear();
    for (GSource *s : sources_) {
        g_source_destroy(s);
        g_source_unref(s);
    }
    sources_.clear();
    if (timer_) {
        g_source_destroy(timer_);
        g_source_unref(timer_);
        timer_ = nullptr;
    }
    // Its widget was never shown: freeing it asks nothing of the display,
    // which may have gone.
    measure_.reset();
    StopWatchingDisplay();
}

uint64_t GtkHost::NowMs()
{
    // GLib's clock, which the ready times below are on.
    return uint64_t(g_get_monotonic_time()) / 1000;
}

void GtkHost::Wait(uint64_t deadlineMs)
{
    if (lost_ || !started_) {
        WaitWithoutDisplay(deadlineMs);
        return;
    }
    g_source_set_ready_time(timer_, deadlineMs == UINT64_MAX ? -1 : gint64(deadlineMs) * 1000);
    g_main_context_iteration(nullptr, TRUE);
}

void GtkHost::WaitWithoutDisplay(uint64_t deadlineMs)
{
    if (signalFd_ < 0 && deadlineMs == UINT64_MAX) {
        PostQuitMessage(0); // nothing left that could wake us
        return;
    }
    int timeout = -1;
    if (deadlineMs != UINT64_MAX) {
        uint64_t now = NowMs();
        timeout = int(std::min<uint64_t>(deadlineMs > now ? deadlineMs - now : 0, 60000));
    }
    pollfd fd{signalFd_, POLLIN, 0};
    if (poll(&fd, signalFd_ >= 0 ? 1 : 0, timeout) > 0)
        ReadSignals();
}

void GtkHost::ReadSignals()
{
    signalfd_siginfo info;
    bool close = false;
    while (read(signalFd_, &info, sizeof info) == ssize_t(sizeof info))
        close = true;
    if (close)
        AskToClose();
}

void GtkHost::ServeRegistry()
{
    // Bit 0: with the window the user last used over it, a message box say.
    registry_.Serve([this](HWND local) {
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(local) | 1));
        return DisplayDescription();
    });
}

void GtkHost::AskToClose()
{
    if (!RequestClose())
        PostQuitMessage(0); // no window left to ask: end the loop itself
}

void GtkHost::DisplayLost(const char *why)
{
    if (lost_)
        return;
    fprintf(stderr, "%s: lost the display (%s); closing\n", kProgram, why);
    LetGo();
}

void GtkHost::WindowDestroyedElsewhere()
{
    if (lost_)
        return;
    fprintf(stderr, "%s: the window was destroyed by another program; closing\n", kProgram);
    // What the toolkit would do next on the dead window ends the process:
    // it is given nothing more to do.
    LetGo();
}

void GtkHost::LetGo()
{
    lost_ = true;
    for (auto &top : tops_)
        top->closed = true;
    AskToClose();
}

void GtkHost::ReadPower(SYSTEM_POWER_STATUS_EX &status)
{
    bool first = !powerRead_;
    powerRead_ = true;
    power_.Read(status);
    // Said once: each later reading would say the same.
    if (first && !power_.NoBatteryNote().empty())
        fprintf(stderr, "%s: %s\n", kProgram, power_.NoBatteryNote().c_str());
}

void GtkHost::Idle()
{
    if (lost_)
        return;
    // A window still being created (a failure box up from its creation
    // message) is shown as it stands.
    for (Window *w : TopLevelWindows()) {
        if (!w->owner && !w->destroying && !Find(w->handle))
            tops_.push_back(std::make_unique<TopWindow>(*this, w->handle));
    }
    unsigned long change = ChangeCount();
    bool changed = change != shownChange_;
    shownChange_ = change;
    for (auto &top : tops_)
        top->Sync(changed);
}

void GtkHost::Refit()
{
    for (auto &top : tops_) {
        // The window's lines are a line's height less tall or taller.
        top->Fit(true);
        if (HWND view = FindView(top->hwnd))
            SendMessageW(view, WM_SETFONT, 0, TRUE);
    }
}

void GtkHost::ScreenSize(int &cols, int &rows)
{
    TopWindow::DefaultClientSize(*this, cols, rows);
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
    return measure_ ? measure_->ScrollBarWidth() : Host::ScrollBarWidth();
}

HWND GtkHost::FindForeignWindow(LPCWSTR className, LPCWSTR title)
{
    return registry_.Find(className, title);
}

BOOL GtkHost::RaiseForeignWindow(HWND hwnd)
{
    std::string told;
    if (!registry_.Raise(hwnd, told))
        return FALSE;
    // Said on standard error: this copy has no window of its own to say it in.
    fprintf(stderr, "%s\n", told.c_str());
    return TRUE;
}

std::string GtkHost::DisplayDescription()
{
    return "in a window";
}

TopWindow *GtkHost::Find(HWND hwnd)
{
    for (auto &top : tops_)
        if (top->hwnd == hwnd)
            return top.get();
    return nullptr;
}

void GtkHost::TopLevelCreated(HWND hwnd)
{
    registry_.Created(hwnd);
    Window *w = FromHandle(hwnd);
    // An owned window (the message box) is shown by its owner's window.
    if (!lost_ && started_ && w && !w->owner && !Find(hwnd))
        tops_.push_back(std::make_unique<TopWindow>(*this, hwnd));
}

void GtkHost::TopLevelDestroyed(HWND hwnd)
{
    registry_.Destroyed(hwnd);
    tops_.erase(std::remove_if(tops_.begin(), tops_.end(), [hwnd](const auto &t) { return t->hwnd == hwnd; }),
                tops_.end());
}

void GtkHost::Raised(HWND hwnd)
{
    if (TopWindow *top = Find(hwnd); top && !lost_) {
        top->Present();
        if (top->dialog)
            gtk_window_present(top->dialog);
    }
}

} // namespace platform::gtk
