// The real machine as the handset, shown in a window of the desktop with
// GTK 4: the desktop host's clock, power and services (signals, the
// single copy), shared with the terminal, and the window as screen
// and keypad.
//
// The event loop stays the core's: each Wait runs one iteration of GLib's
// main context, in which the desktop's descriptors are GLib sources (each
// one as it is added, whenever that is) and the core's next timer is the
// ready time of one more.  Nothing polls; the threads of ours beside it,
// the signals' exit guard and the battery's reader, sleep until needed.
// The window draws the frames the core presents and reads nothing else of
// the program's windows.
//
// The display's end is the toolkit's: when the server goes away GTK ends
// the process (status 1), as it does any program of its own.  Nothing is
// lost: the single-copy lock goes with the process, and the next copy
// takes the socket over.
// Private to gtk/.
#ifndef CELLORA_GTK_GTK_HOST_H
#define CELLORA_GTK_GTK_HOST_H

#include <map>
#include <memory>
#include <string>

#include "seam/host.h"
#include "desktop/desktop_host.h"

typedef struct _GSource GSource;

namespace platform::gtk {

class TopWindow;
class TextMeasure;

// The name the desktop knows the program by: its .desktop file, its icon
// and the Wayland app id.
constexpr const char *kAppId = "io.github.cellora.Cellora";
// The name people know it by: screen readers say it, and it is the X11
// class the launcher's entry names (StartupWMClass).
constexpr const char *kAppName = "Cellora";

class GtkHost final : public DesktopHost, private Watches::Owner {
public:
    GtkHost();
    ~GtkHost() override;

    // Takes the process's signals (SIGINT, SIGTERM, SIGHUP and SIGQUIT
    // close the program; taken before the display is opened, so that they
    // end it even while a display that doesn't answer holds the toolkit),
    // chooses the renderer unless the user did, opens the display and the
    // single copy.  False, with the reason on standard error, when no display
    // can be opened.
    bool Start();
    void Stop();

    // One iteration of GLib's loop; the desktop's own wait before the
    // toolkit has started.
    void Wait(uint64_t deadlineMs) override;
    void Poll() override;
    // The desktop's reading, and whether it found a battery.
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override;
    void ScreenSize(int &cols, int &rows) override;
    int TextWidth(std::u16string_view run) override;
    int LineHeight() override;
    int ScrollBarWidth() override;
    // The title and the soft keys are the window's own, outside the room
    // the program's window is given.
    NonClient NonClientHeights() override { return {}; }
    void Present(const Frame &frame) override;

    TextMeasure &Measure() { return *measure_; }
    // Another program destroyed a window of ours: the program closes,
    // unless the toolkit, finding its window gone, ends it first.
    void WindowDestroyedElsewhere();
    // The room the window gives the program's window, in logical pixels:
    // the program's windows take it.
    void RoomChanged(int width, int height);
    // The font or text scale changed: measured and laid out anew.
    void Remeasure();
    // The activation token another copy's raise brought, once.
    std::string TakeActivation() { return desktop_.singleCopy.TakeActivation(); }
    // What the power reading found wanting, for the window to say while
    // the last reading found no battery; empty otherwise.
    std::string NoBatteryNote() const { return noBattery_ ? desktop_.NoBatteryNote() : std::string(); }
    // The last power reading, as the program was given it.
    const SYSTEM_POWER_STATUS_EX &LastPower() const { return lastPower_; }

private:
    // A GLib source for each of the desktop's descriptors.
    void Added(int fd, short events) override;
    void Removed(int fd) override;

    bool started_ = false;
    bool noBattery_ = false;
    SYSTEM_POWER_STATUS_EX lastPower_{};
    int roomWidth_ = 0, roomHeight_ = 0; // 0 until the window has its size
    GSource *timer_ = nullptr;
    std::map<int, unsigned> sources_; // descriptor to GLib source id
    std::unique_ptr<TextMeasure> measure_;
    std::unique_ptr<TopWindow> top_;
};

} // namespace platform::gtk

#endif
