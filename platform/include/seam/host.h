// What the core services need from the machine they run on, and the one thing
// they give a display: the clock and the wait, the power status, the text
// metrics, and the frame to present.  The terminal, the window and the
// scripted handset each provide one.
#ifndef CELLORA_SEAM_HOST_H
#define CELLORA_SEAM_HOST_H

#include <cstdint>
#include <string_view>

#include "coredll/coredll.h"
#include "seam/frame.h"

namespace platform {

// The lines of a top-level window outside its client area, in the host's
// units: its title above, its soft-key bar below.
struct NonClient {
    int title = 0;
    int bar = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Milliseconds on a monotonic clock.
    virtual uint64_t NowMs() = 0;

    // Sleeps until input arrives (turned into posted messages) or the clock
    // reaches deadlineMs (UINT64_MAX: no deadline).  May return early.
    virtual void Wait(uint64_t deadlineMs) = 0;
    // Takes the input that is already there, without sleeping: asked before
    // a due timer is handed out, as input goes first.
    virtual void Poll() {}

    // Fills every field; unknown values as the platform reports them.
    virtual void ReadPower(SYSTEM_POWER_STATUS_EX &status) = 0;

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
    // By default a line each, drawn by the display in the window's size.
    virtual NonClient NonClientHeights() { return {LineHeight(), LineHeight()}; }

    // The queue is empty and what the user sees has changed since the last
    // frame presented (or none was): draw or log it.  A host without a
    // display to keep up says so, and no frame is worked out for it.
    virtual void Present(const Frame &frame) { (void)frame; }
    virtual bool WantsFrames() const { return true; }

};

// The host in use; a default one (real clock, power unknown, no display)
// stands in until a host is set, which keeps the services usable in tests.
Host &CurrentHost();
void SetHost(Host *host);

// The instance handle of the program's module, whose resources are linked in.
HINSTANCE ProgramInstance();

} // namespace platform

#endif
