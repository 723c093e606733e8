// The Linux build of the cross-check: our platform layer, with a host whose
// power status is the probe's table.
#include "crosscheck.h"

#include "coredll/host.h"
#include "power_status.h"

namespace {

class ProbeHost final : public platform::Host {
public:
    uint64_t NowMs() override { return 0; }
    void Wait(uint64_t) override {}
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override
    {
        status = platform::PowerStatus(acLine, percent);
    }

    BYTE acLine = AC_LINE_UNKNOWN;
    BYTE percent = BATTERY_PERCENTAGE_UNKNOWN;
};

ProbeHost s_host;

} // namespace

void StartProbe(void)
{
    platform::SetHost(&s_host);
}

void SetReading(BYTE acLine, BYTE percent)
{
    s_host.acLine = acLine;
    s_host.percent = percent;
}
