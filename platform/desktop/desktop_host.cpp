#include "desktop/desktop_host.h"

#include "text/clock.h"

namespace platform {

uint64_t DesktopHost::NowMs()
{
    return MonotonicMs();
}

void DesktopHost::Wait(uint64_t deadlineMs)
{
    if (!desktop_.Loop().Wait(deadlineMs))
        PostQuitMessage(0); // nothing left that could wake us
}

void DesktopHost::ReadPower(SYSTEM_POWER_STATUS_EX &status)
{
    desktop_.ReadPower(status);
}

} // namespace platform
