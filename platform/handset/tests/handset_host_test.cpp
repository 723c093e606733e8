// The device's own behaviour: its clock runs only through waits and stops at
// each timer deadline, the battery reads what the script last set, and a
// power line that follows a wait holds for the tick due as that wait ends.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "coredll/tests/power_checks.h"
#include "../handset_host.h"

using platform::handset::HandsetHost;
using platform::handset::kMsPerMinute;
using platform::handset::ParseScript;

namespace {

HandsetHost MakeHost(const char *script)
{
    auto parsed = ParseScript(script);
    EXPECT_TRUE(parsed.errors.empty());
    return HandsetHost(std::move(parsed.events));
}

SYSTEM_POWER_STATUS_EX Power(HandsetHost &host)
{
    SYSTEM_POWER_STATUS_EX s;
    std::memset(&s, 0x5A, sizeof s);
    host.ReadPower(s);
    return s;
}

TEST(HandsetPower, UnknownUntilTheScriptSetsIt)
{
    HandsetHost host = MakeHost("wait 1\n");
    host.ApplyLeadingPower();
    SYSTEM_POWER_STATUS_EX s = Power(host);
    EXPECT_EQ(s.ACLineStatus, AC_LINE_UNKNOWN);
    EXPECT_EQ(s.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
}

TEST(HandsetPower, ReportsOnlyTheChargerAndThePercentage)
{
    HandsetHost host = MakeHost("power 1 42\n");
    host.ApplyLeadingPower();
    SYSTEM_POWER_STATUS_EX s = Power(host);
    EXPECT_EQ(s.ACLineStatus, 1);
    EXPECT_EQ(s.BatteryLifePercent, 42);
    ExpectOtherFieldsUnknown(s);
}

TEST(HandsetPower, OnlyTheOpeningPowerLinesHoldAtTheStart)
{
    HandsetHost host = MakeHost("power 0 95\n# comment\npower 0 90\nwait 1\npower 1 50\n");
    host.ApplyLeadingPower();
    EXPECT_EQ(Power(host).BatteryLifePercent, 90);
    EXPECT_EQ(host.NextLine(), 2u);
}

TEST(HandsetClock, StartsAtZeroAndStandsStillOutsideWaits)
{
    HandsetHost host = MakeHost("power 0 90\npower 0 80\n");
    EXPECT_EQ(host.NowMs(), 0u);
    host.Wait(UINT64_MAX); // carries out one power line
    EXPECT_EQ(Power(host).BatteryLifePercent, 90);
    host.Wait(5 * kMsPerMinute);
    EXPECT_EQ(Power(host).BatteryLifePercent, 80);
    EXPECT_EQ(host.NowMs(), 0u);
}

TEST(HandsetClock, StopsAtEachTimerDeadlineWithinAWait)
{
    HandsetHost host = MakeHost("wait 3\n");
    host.Wait(1 * kMsPerMinute);
    EXPECT_EQ(host.NowMs(), 1 * kMsPerMinute);
    EXPECT_TRUE(host.Waiting());
    host.Wait(2 * kMsPerMinute);
    EXPECT_EQ(host.NowMs(), 2 * kMsPerMinute);
    host.Wait(2 * kMsPerMinute); // a deadline already reached moves nothing
    EXPECT_EQ(host.NowMs(), 2 * kMsPerMinute);
    host.Wait(10 * kMsPerMinute); // never past the end of the wait
    EXPECT_EQ(host.NowMs(), 3 * kMsPerMinute);
    EXPECT_FALSE(host.Waiting());
}

TEST(HandsetClock, WithNoDeadlineRunsToTheEndOfTheWait)
{
    HandsetHost host = MakeHost("wait 90\nwait 0\n");
    host.Wait(UINT64_MAX);
    EXPECT_EQ(host.NowMs(), 90 * kMsPerMinute);
    EXPECT_FALSE(host.Waiting());
    host.Wait(UINT64_MAX);
    EXPECT_EQ(host.NowMs(), 90 * kMsPerMinute);
    EXPECT_FALSE(host.Waiting());
}

// "wait 50" then "power 0 88": the tick due at minute 50 already reads 88%.
TEST(HandsetClock, PowerLinesAfterAWaitHoldForTheTickAtItsEnd)
{
    HandsetHost host = MakeHost("power 0 90\nwait 2\npower 0 89\npower 0 88\nshow\n");
    host.ApplyLeadingPower();
    host.Wait(1 * kMsPerMinute);
    EXPECT_EQ(Power(host).BatteryLifePercent, 90);
    host.Wait(2 * kMsPerMinute);
    EXPECT_EQ(host.NowMs(), 2 * kMsPerMinute);
    EXPECT_EQ(Power(host).BatteryLifePercent, 88);
    EXPECT_EQ(host.NextLine(), 4u); // show is next
}

TEST(HandsetScript, EndsByAskingTheProgramToClose)
{
    HandsetHost host = MakeHost("wait 1\n");
    host.Wait(UINT64_MAX);
    EXPECT_FALSE(host.ScriptDone());
    host.Wait(UINT64_MAX);
    EXPECT_TRUE(host.ScriptDone());
    EXPECT_EQ(host.NowMs(), 1 * kMsPerMinute);
}

} // namespace
