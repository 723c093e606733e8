#include "seam/host.h"

#include <time.h>

#include "text/clock.h"
#include "power_status.h"

namespace platform {

namespace {

// Stands in until a host is set: the real clock, power unknown, no display
// and no input, so a loop with nothing left to wait for ends instead of
// hanging.
class DefaultHost final : public Host {
public:
    uint64_t NowMs() override { return MonotonicMs(); }

    void Wait(uint64_t deadlineMs) override
    {
        if (deadlineMs == UINT64_MAX) {
            PostQuitMessage(0);
            return;
        }
        uint64_t now = NowMs();
        if (deadlineMs > now) {
            timespec ts{time_t((deadlineMs - now) / 1000), long((deadlineMs - now) % 1000) * 1000000};
            nanosleep(&ts, nullptr);
        }
    }

    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override { status = UnknownPowerStatus(); }
    bool WantsFrames() const override { return false; }
};

DefaultHost s_defaultHost;
Host *s_host = &s_defaultHost;

} // namespace

Host &CurrentHost()
{
    return *s_host;
}

void SetHost(Host *host)
{
    s_host = host ? host : &s_defaultHost;
}

} // namespace platform
