// What the core services need from the machine they run on: a clock, a way
// to sleep until something happens, the power status, a display and other
// processes.  The terminal program and the scripted handset each provide
// one.  Internal to the platform layer.
#ifndef CELLORA_COREDLL_HOST_H
#define CELLORA_COREDLL_HOST_H

#include <cstdint>
#include <string>
#include <string_view>

#include "coredll/coredll.h"

namespace platform {

class Host {
public:
    virtual ~Host() = default;

    // Milliseconds on a monotonic clock.
    virtual uint64_t NowMs() = 0;

    // Sleeps until input arrives (turned into posted messages) or the clock
    // reaches deadlineMs (UINT64_MAX: no deadline).  May return early.
    virtual void Wait(uint64_t deadlineMs) = 0;

    // Fills every field; unknown values as the platform reports them.
    virtual void ReadPower(SYSTEM_POWER_STATUS_EX &status) = 0;

    // The queue is empty: the last message has been handled in full.
    // The display draws or logs what changed (see ChangeCount).
    virtual void Idle() {}

    // The screen's size, in the display's own units, which every window
    // rectangle is in too.
    virtual void ScreenSize(int &cols, int &rows) { cols = 40; rows = 16; }

    // Text as the display measures it, in the same units: how wide a run of
    // text on one line is, how tall a line is, how wide a scroll bar is.
    // Laying text out in a control (wrapping, the caret's place, the rows
    // shown) asks nothing else.  By default a character cell for each UTF-16
    // unit, one line a row.
    virtual int TextWidth(std::u16string_view run) { return static_cast<int>(run.size()); }
    virtual int LineHeight() { return 1; }
    virtual int ScrollBarWidth() { return 1; }

    // Windows of other processes of the same user on the same device.
    virtual HWND FindForeignWindow(LPCWSTR className, LPCWSTR title) { (void)className; (void)title; return nullptr; }
    virtual BOOL RaiseForeignWindow(HWND hwnd) { (void)hwnd; return FALSE; }
    // Where our windows are shown, told to the user of another copy that
    // raised them: a phrase to follow "running", such as "on the terminal
    // /dev/pts/3" or "in a window"; empty when there is nothing to say.
    virtual std::string DisplayDescription() { return {}; }
    // A top-level window of ours now exists or has gone.
    virtual void TopLevelCreated(HWND hwnd) { (void)hwnd; }
    virtual void TopLevelDestroyed(HWND hwnd) { (void)hwnd; }
    // Our window was brought to the front (by SetForegroundWindow).
    virtual void Raised(HWND hwnd) { (void)hwnd; }
};

// The host in use; a default one (real clock, power unknown, no display)
// stands in until a host is set, which keeps the services usable in tests.
Host &CurrentHost();
void SetHost(Host *host);

// The instance handle of the program's module, whose resources are linked in.
HINSTANCE ProgramInstance();

} // namespace platform

#endif
