// The power status read from the Linux kernel's power-supply class.
#ifndef CELLORA_BATTERY_SYSFS_POWER_H
#define CELLORA_BATTERY_SYSFS_POWER_H

#include "coredll/coredll.h"

namespace platform {

// The folder to read: $CELLORA_POWER_SUPPLY when set and not empty, else
// the kernel's /sys/class/power_supply.
const char *PowerSupplyFolder();

// Fills every field of status from the supplies under folder.  Whatever
// can't be told (no such folder, garbage, a battery removed mid-read) is
// reported as the platform's unknown value; never fails.
void ReadPowerSupplies(const char *folder, SYSTEM_POWER_STATUS_EX &status);

} // namespace platform

#endif
