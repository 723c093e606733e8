// A power status made from what a host can tell: the charger state and the
// battery percentage.  For the platform's hosts and for tests; the program
// itself only ever reads a status.
#ifndef CELLORA_POWER_STATUS_H
#define CELLORA_POWER_STATUS_H

#include "platform.h"

namespace platform {

// Every other field holds the platform's unknown value; reserved bytes 0.
inline SYSTEM_POWER_STATUS_EX PowerStatus(BYTE acLine, BYTE percent)
{
    SYSTEM_POWER_STATUS_EX status = {};
    status.ACLineStatus = acLine;
    status.BatteryFlag = BATTERY_FLAG_UNKNOWN;
    status.BatteryLifePercent = percent;
    status.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
    status.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    status.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    return status;
}

// Nothing known at all.
inline SYSTEM_POWER_STATUS_EX UnknownPowerStatus()
{
    return PowerStatus(AC_LINE_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN);
}

} // namespace platform

#endif
