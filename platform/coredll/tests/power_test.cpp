// GetSystemPowerStatusEx: the host's reading handed over whole, the charger
// state in the record's first byte and the percentage in its third, every
// field unknown before a host is set, and no record refused.
#include <cstring>

#include <gtest/gtest.h>

#include "power_checks.h"
#include "power_status.h"
#include "test_host.h"

namespace {

TEST(PowerStatus, HostReadingByPlace)
{
    TestHost host;
    host.power = platform::PowerStatus(AC_LINE_ONLINE, 42);
    host.power.BatteryLifeTime = 5400;
    SYSTEM_POWER_STATUS_EX status;
    std::memset(&status, 0x5A, sizeof status);
    EXPECT_TRUE(GetSystemPowerStatusEx(&status, TRUE));
    platform::SetHost(nullptr);
    unsigned char record[sizeof status];
    std::memcpy(record, &status, sizeof record);
    EXPECT_EQ(record[0], AC_LINE_ONLINE);
    EXPECT_EQ(record[1], BATTERY_FLAG_UNKNOWN);
    EXPECT_EQ(record[2], 42);
    EXPECT_EQ(record[3], 0);  // reserved
    DWORD lifeTime;
    std::memcpy(&lifeTime, record + 4, sizeof lifeTime);
    EXPECT_EQ(lifeTime, 5400u);
}

TEST(PowerStatus, UnknownBeforeAHostIsSet)
{
    platform::SetHost(nullptr);
    SYSTEM_POWER_STATUS_EX status;
    std::memset(&status, 0x5A, sizeof status);
    EXPECT_TRUE(GetSystemPowerStatusEx(&status, TRUE));
    EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);
    EXPECT_EQ(status.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
    ExpectOtherFieldsUnknown(status);
}

TEST(PowerStatus, NoRecordIsRefused)
{
    SetLastError(0);
    EXPECT_FALSE(GetSystemPowerStatusEx(nullptr, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
