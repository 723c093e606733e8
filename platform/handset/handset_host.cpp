#include "handset_host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "seam/frame.h"
#include "seam/input.h"
#include "power_status.h"

namespace platform::handset {

HandsetHost::HandsetHost(EventSource events, std::FILE *out) : events_(std::move(events)), out_(out) {}

HandsetHost::HandsetHost(std::vector<Event> events, std::FILE *out)
    : HandsetHost(
          [events = std::move(events), next = size_t(0)](Event &event) mutable {
              if (next == events.size())
                  return false;
              event = std::move(events[next++]);
              return true;
          },
          out)
{
}

const Event *HandsetHost::Peek()
{
    if (!ahead_ && !ended_) {
        Event event;
        if (events_(event))
            ahead_ = std::move(event);
        else
            ended_ = true;
    }
    return ahead_ ? &*ahead_ : nullptr;
}

Event HandsetHost::Take()
{
    Event event = std::move(*ahead_);
    ahead_.reset();
    ++taken_;
    return event;
}

void HandsetHost::ApplyLeadingPower()
{
    ApplyPowerLines();
}

void HandsetHost::ApplyPowerLines()
{
    for (const Event *e; (e = Peek()) && e->kind == EventKind::Power; Take()) {
        acLine_ = e->acLine;
        percent_ = e->percent;
    }
}

// Called once for each timer tick of a long wait: no allocation, no search.
void HandsetHost::Wait(uint64_t deadlineMs)
{
    if (phase_ == Phase::SwitchedOff) {
        // The quit was posted and the program still waits for input: nothing
        // will ever come, so end here rather than spin.
        std::fflush(out_);
        std::fputs("cellora-sim: the program kept running after the handset switched off\n", stderr);
        std::_Exit(3);
    }
    if (phase_ == Phase::Closing) {
        // Asked to close and still running: the device switches off.
        phase_ = Phase::SwitchedOff;
        PostQuitMessage(0);
        return;
    }
    if (!waiting_) {
        if (!Peek()) {
            phase_ = Phase::Closing;
            RequestClose();
            return;
        }
        Event event = Take();
        if (event.kind != EventKind::Wait) {
            CarryOut(event);
            return;
        }
        uint64_t length = event.minutes * kMsPerMinute;
        waitEndMs_ = length > UINT64_MAX - now_ ? UINT64_MAX : now_ + length;
        waiting_ = true;
    }
    uint64_t until = deadlineMs < waitEndMs_ ? deadlineMs : waitEndMs_;
    if (until > now_)
        now_ = until;
    if (now_ >= waitEndMs_) {
        waiting_ = false;
        ApplyPowerLines();
    }
}

void HandsetHost::CarryOut(const Event &event)
{
    switch (event.kind) {
    case EventKind::Power:
        acLine_ = event.acLine;
        percent_ = event.percent;
        break;
    case EventKind::Wait:
        break; // handled by Wait
    case EventKind::Key:
        PressKey(event.vk);
        break;
    case EventKind::Type:
        TypeText(event.text);
        break;
    case EventKind::Activate:
        SwitchAwayAndBack();
        break;
    case EventKind::Close:
        RequestClose();
        break;
    case EventKind::Show:
        // What the user reads: the view's text, and a message box up over
        // it, its caption, text and button.
        if (std::string text = FrameText(CurrentFrame()); !text.empty())
            Write(text);
        break;
    }
}

void HandsetHost::Write(const std::string &text)
{
    if (outGone_)
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0)
        return;
    // Nothing more can be shown: the rest of the script would be lost, so
    // the handset switches off.  A reader that left is an end, not an error.
    outGone_ = true;
    if (errno != EPIPE) {
        writeError_ = errno ? errno : EIO;
        std::fprintf(stderr, "cellora-sim: can't write the report: %s\n", std::strerror(writeError_));
    }
    phase_ = Phase::Closing;
    RequestClose();
}

void HandsetHost::ReadPower(SYSTEM_POWER_STATUS_EX &status)
{
    // The script sets the charger and the percentage; the device can tell
    // nothing else.
    status = PowerStatus(acLine_, percent_);
}

void HandsetHost::ScreenSize(int &cols, int &rows)
{
    cols = kScreenColumns;
    rows = kScreenRows;
}

} // namespace platform::handset
