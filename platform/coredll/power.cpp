#include "seam/host.h"

// The host asks its driver every time: there is no cache to refresh, so the
// update flag changes nothing.
extern "C" BOOL GetSystemPowerStatusEx(PSYSTEM_POWER_STATUS_EX pstatus, BOOL fUpdate)
{
    (void)fUpdate;
    if (!pstatus) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::CurrentHost().ReadPower(*pstatus);
    return TRUE;
}
