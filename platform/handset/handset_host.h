// The scripted handset: a device of its own with a virtual clock, whose user
// and battery follow a script, and whose show writes the text of the frame on
// its screen.  Each time the core has nothing left to do it asks the device
// to wait, and the device either lets the clock run (a wait in progress) or
// carries out the script's next line; so everything one line causes is
// handled before the next is read.  Private to handset/.
#ifndef CELLORA_HANDSET_HANDSET_HOST_H
#define CELLORA_HANDSET_HANDSET_HOST_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "seam/host.h"
#include "script.h"

namespace platform::handset {

// The screen: 176 x 220 pixels in 8 x 16 cells, whole cells only.
constexpr int kScreenColumns = 22;
constexpr int kScreenRows = 13;

constexpr uint64_t kMsPerMinute = 60000;

// Gives the script's next event, read as it is needed; false once the
// script has ended.
using EventSource = std::function<bool(Event &event)>;

class HandsetHost final : public Host {
public:
    // show writes to out.
    explicit HandsetHost(EventSource events, std::FILE *out = stdout);
    explicit HandsetHost(std::vector<Event> events, std::FILE *out = stdout);

    // The power lines that open the script: the device is in that state
    // when it starts, before the program runs.
    void ApplyLeadingPower();

    uint64_t NowMs() override { return now_; }
    void Wait(uint64_t deadlineMs) override;
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override;
    void ScreenSize(int &cols, int &rows) override;
    // Its screen is read only when the script says show.
    bool WantsFrames() const override { return false; }

    // The error a show failed to write with (errno); 0 while it works and
    // when the reader closed the pipe.
    int WriteError() const { return writeError_; }

    // Where the script stands, for tests of the device itself.
    bool Waiting() const { return waiting_; }
    size_t NextLine() const { return taken_; } // events carried out so far
    bool ScriptDone() const { return phase_ != Phase::Script; }

private:
    enum class Phase {
        Script,     // lines left to carry out
        Closing,    // the script has ended and the program was asked to close
        SwitchedOff // the quit has been posted
    };

    void CarryOut(const Event &event);
    // A show's text to out; on a failure, the device switches off.
    void Write(const std::string &text);
    // Power lines from the next line on, up to the first other event: they
    // take effect at this moment, before anything due at it.
    void ApplyPowerLines();
    // The script's next event, read if need be; nullptr at its end.
    const Event *Peek();
    Event Take();

    EventSource events_;
    std::optional<Event> ahead_; // read, not yet carried out
    bool ended_ = false;
    std::FILE *out_;
    size_t taken_ = 0;
    Phase phase_ = Phase::Script;
    uint64_t now_ = 0;
    bool waiting_ = false;
    uint64_t waitEndMs_ = 0;
    bool outGone_ = false;
    int writeError_ = 0;
    BYTE acLine_ = AC_LINE_UNKNOWN;
    BYTE percent_ = BATTERY_PERCENTAGE_UNKNOWN;
};

} // namespace platform::handset

#endif
