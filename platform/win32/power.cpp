// The handset's power query, answered from the desktop's.
#include "platform.h"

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
    pstatus->ACLineStatus = status.ACLineStatus;
    pstatus->BatteryFlag = status.BatteryFlag;
    pstatus->BatteryLifePercent = status.BatteryLifePercent;
    pstatus->Reserved1 = 0;
    pstatus->BatteryLifeTime = status.BatteryLifeTime;
    pstatus->BatteryFullLifeTime = status.BatteryFullLifeTime;
    // A desktop has no backup battery to report on.
    pstatus->Reserved2 = 0;
    pstatus->BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
    pstatus->BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    pstatus->Reserved3 = 0;
    pstatus->BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    pstatus->BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    return TRUE;
}
