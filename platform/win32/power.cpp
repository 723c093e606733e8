// The handset's power query, answered from the desktop's.
#include "power_status.h"

extern "C" BOOL WINAPI GetSystemPowerStatusEx(PSYSTEM_POWER_STATUS_EX pstatus, BOOL fUpdate)
{
    SYSTEM_POWER_STATUS status;

    (void)fUpdate;  // the desktop's query always reads current values
    if (!pstatus) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!GetSystemPowerStatus(&status))
        return FALSE;  // the record keeps what the caller put there
    // A desktop has no backup battery to report on.
    *pstatus = platform::PowerStatus(status.ACLineStatus, status.BatteryLifePercent);
    pstatus->BatteryFlag = status.BatteryFlag;
    pstatus->BatteryLifeTime = status.BatteryLifeTime;
    pstatus->BatteryFullLifeTime = status.BatteryFullLifeTime;
    return TRUE;
}
