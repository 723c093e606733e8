// The Linux build of the cross-check: our platform layer, with a host whose
// power status is the probe's table.
#include "crosscheck.h"

#include "coredll/tests/test_host.h"
#include "power_status.h"

namespace {

TestHost *s_host;

} // namespace

void StartProbe(void)
{
    static TestHost host;
    s_host = &host;
}

void SetReading(BYTE acLine, BYTE percent)
{
    s_host->power = platform::PowerStatus(acLine, percent);
}
