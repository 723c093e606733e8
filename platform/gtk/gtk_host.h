// The real machine as the handset, shown in a window of the desktop with
// GTK 4: the monotonic clock, the kernel's power supplies, the window as
// screen and keypad, the process's signals, and the other copies of the
// program (terminal or window) through the single-copy registry.
//
// The event loop stays the core's: each Wait runs one iteration of GLib's
// main context, in which our own descriptors (signals, the registry, the
// display's connection) are GLib sources and the core's next timer is the
// ready time of one more.  Nothing polls and no thread of ours runs.
// Internal to the platform layer.
#ifndef CELLORA_GTK_GTK_HOST_H
#define CELLORA_GTK_GTK_HOST_H

#include <memory>
#include <string>
#include <vector>

#include "battery/sysfs_power.h"
#include "coredll/host.h"
#include "instance/published.h"

typedef struct _GSource GSource;

namespace platform::gtk {

struct TopWindow;
class TextMeasure;

class GtkHost final : public Host {
public:
    GtkHost();
    ~GtkHost() override;

    // Takes the process's signals (SIGINT, SIGTERM and SIGHUP close the
    // program), chooses the renderer unless the user did, opens the display
    // and the registry.  False, with the reason on standard error, when no
    // display can be opened.
    bool Start();
    void Stop();

    uint64_t NowMs() override;
    void Wait(uint64_t deadlineMs) override;
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override;
    void Idle() override;
    void ScreenSize(int &cols, int &rows) override;
    int TextWidth(std::u16string_view run) override;
    int LineHeight() override;
    int ScrollBarWidth() override;
    HWND FindForeignWindow(LPCWSTR className, LPCWSTR title) override;
    BOOL RaiseForeignWindow(HWND hwnd) override;
    std::string DisplayDescription() override;
    void TopLevelCreated(HWND hwnd) override;
    void TopLevelDestroyed(HWND hwnd) override;
    void Raised(HWND hwnd) override;

    // For the windows: the measure of text, and what the user did.
    TextMeasure &Measure() { return *measure_; }
    void AskToClose();
    // The display's connection has gone: nothing of GTK is touched again.
    void DisplayLost(const char *why);
    bool Lost() const { return lost_; }
    // Another program destroyed a window of ours: as with a lost display,
    // nothing of GTK is touched again and the program closes.
    void WindowDestroyedElsewhere();
    void ServeRegistry();
    void ReadSignals();
    // The font or text scale changed: each window laid out anew.
    void Refit();

private:
    TopWindow *Find(HWND hwnd);
    void LetGo();
    void WaitWithoutDisplay(uint64_t deadlineMs);

    int signalFd_ = -1;
    bool started_ = false;
    bool lost_ = false;
    unsigned long shownChange_ = ~0ul;
    GSource *timer_ = nullptr;
    std::vector<GSource *> sources_;
    std::unique_ptr<TextMeasure> measure_;
    std::vector<std::unique_ptr<TopWindow>> tops_;
    PowerSupplyReader power_{PowerSupplyFolder()};
    bool powerRead_ = false;
    PublishedWindows registry_;
};

} // namespace platform::gtk

#endif
