// The Windows build of the cross-check: the real Win32 services, with the
// power query answered from the probe's table.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "crosscheck.h"
#include "power_status.h"

static BYTE s_acLine = AC_LINE_UNKNOWN;
static BYTE s_percent = BATTERY_PERCENTAGE_UNKNOWN;

void StartProbe(void)
{
    _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as on Linux
}

void SetReading(BYTE acLine, BYTE percent)
{
    s_acLine = acLine;
    s_percent = percent;
}

extern "C" BOOL WINAPI GetSystemPowerStatusEx(PSYSTEM_POWER_STATUS_EX pstatus, BOOL fUpdate)
{
    (void)fUpdate;
    *pstatus = platform::PowerStatus(s_acLine, s_percent);
    return TRUE;
}
