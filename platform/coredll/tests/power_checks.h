// What a power reading that can tell only the charger and the percentage
// holds in every other field: the platform's unknown values, reserved
// bytes 0.
#ifndef CELLORA_COREDLL_TESTS_POWER_CHECKS_H
#define CELLORA_COREDLL_TESTS_POWER_CHECKS_H

#include <gtest/gtest.h>

#include "platform.h"

inline void ExpectOtherFieldsUnknown(const SYSTEM_POWER_STATUS_EX &s)
{
    EXPECT_EQ(s.BatteryFlag, BATTERY_FLAG_UNKNOWN);
    EXPECT_EQ(s.BatteryLifeTime, BATTERY_LIFE_UNKNOWN);
    EXPECT_EQ(s.BatteryFullLifeTime, BATTERY_LIFE_UNKNOWN);
    EXPECT_EQ(s.BackupBatteryFlag, BATTERY_FLAG_UNKNOWN);
    EXPECT_EQ(s.BackupBatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
    EXPECT_EQ(s.BackupBatteryLifeTime, BATTERY_LIFE_UNKNOWN);
    EXPECT_EQ(s.BackupBatteryFullLifeTime, BATTERY_LIFE_UNKNOWN);
    EXPECT_EQ(s.Reserved1 | s.Reserved2 | s.Reserved3, 0);
}

#endif
