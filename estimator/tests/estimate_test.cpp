// The statistics and the estimate arithmetic, step by step as refreshes
// feed them.
#include <gtest/gtest.h>

#include "case_name.h"

#include "estimate.h"

namespace {

// One refresh as the estimator sees it: the minute it happens at, whether
// it found the charger, and the adjusted level.
struct Step {
    int32_t minute;
    bool charging;
    int32_t level;
};

struct Case {
    const char *name;
    std::vector<Step> steps;
    UsageStats stats;  // after the last step
    Estimate estimate; // of the last step
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

void ExpectEstimate(const Estimate &est, const Estimate &expected)
{
    EXPECT_EQ(est.drainRate, expected.drainRate);
    EXPECT_EQ(est.timeLeft, expected.timeLeft);
    EXPECT_EQ(est.talkTimeLeft, expected.talkTimeLeft);
}

class EstimateTest : public testing::TestWithParam<Case> {};

TEST_P(EstimateTest, FoldsReadingsAndEstimates)
{
    const Case &c = GetParam();
    UsageStats stats = {0, 0, 0, LOW_LEVEL_START, 0};
    Estimate est = {};
    for (const Step &step : c.steps) {
        stats.minutesRunning = step.minute;
        if (step.charging)
            stats.chargeRefreshes++;
        RecordSample(stats, step.level);
        est = ComputeEstimate(stats, step.level);
    }
    EXPECT_EQ(stats.minutesRunning, c.stats.minutesRunning);
    EXPECT_EQ(stats.chargeRefreshes, c.stats.chargeRefreshes);
    EXPECT_EQ(stats.highLevel, c.stats.highLevel);
    EXPECT_EQ(stats.lowLevel, c.stats.lowLevel);
    EXPECT_EQ(stats.lowLevelMinute, c.stats.lowLevelMinute);
    ExpectEstimate(est, c.estimate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateTest,
    testing::Values(
        Case{"first refresh at 90%", {{0, false, 87}}, {0, 0, 87, 87, 0}, {25, 2150, 156}},
        // 385 / 15 is 25.67: truncated before it is multiplied.
        Case{"worked example at minute 60",
             {{0, false, 87}, {50, false, 85}, {60, false, 85}},
             {60, 0, 87, 85, 50},
             {25, 2090, 153}},
        Case{"full battery", {{0, false, 97}}, {0, 0, 97, 97, 0}, {25, 2400, 174}},
        // 255% has no special case: level 252, negative prestart and divisor.
        Case{"unknown percentage", {{0, false, 252}}, {0, 0, 252, 252, 0}, {25, 6275, 453}},
        Case{"level 0", {{0, false, 0}}, {0, 0, 0, 0, 0}, {25, -25, 0}},
        Case{"level -1", {{0, false, -1}}, {0, 0, 0, -1, 0}, {24, -48, -1}},
        Case{"level -2", {{0, false, -2}}, {0, 0, 0, -2, 0}, {24, -72, -3}},
        Case{"level -3: highLevel stays 0", {{0, false, -3}}, {0, 0, 0, -3, 0}, {24, -96, -5}},
        // Refreshes while charging outrun the minutes: used turns negative.
        Case{"charging refreshes outrun minutes", std::vector<Step>(30, {1, true, 99}),
             {1, 30, 99, 99, 1},
             {-4, -392, 178}},
        // Charging raises the level: the lowest level keeps its minute.
        Case{"charging does not move the lowest minute",
             {{0, false, 50}, {10, false, 40}, {20, true, 60}, {30, true, 70}},
             {30, 2, 70, 40, 10},
             {25, 1705, 126}},
        Case{"repeat of the lowest keeps its first minute",
             {{0, false, 60}, {5, false, 55}, {9, false, 55}},
             {9, 0, 60, 55, 5},
             {22, 1184, 99}}),
    CaseName());

// Statistics no refresh of a year reaches: the handset's 32-bit
// arithmetic wraps around, and so must the estimate.
struct WrapCase {
    const char *name;
    UsageStats stats;
    int32_t level;
    Estimate estimate;
};

void PrintTo(const WrapCase &c, std::ostream *os) { *os << c.name; }

class EstimateWrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(EstimateWrapTest, WrapsAsTheHandsetDoes)
{
    const WrapCase &c = GetParam();
    ExpectEstimate(ComputeEstimate(c.stats, c.level), c.estimate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateWrapTest,
    testing::Values(
        // 22369622 x 96 is past the largest 32-bit number.
        WrapCase{"127 years at full", {67108791, 0, 97, 97, 0}, 97, {22369622, 2080374921, 174}},
        WrapCase{"minutes used past the largest number", {INT32_MAX - 100, 0, 0, 0, 0}, 1,
                 {-21691729, -2147483547, 1}},
        WrapCase{"minutes running at the largest number", {INT32_MAX, 0, 87, 85, 50}, 85,
                 {-143165554, -1288488245, 153}},
        // 104% after 255%: the lowest number divided by -1.
        WrapCase{"lowest number over -1", {0, 2147479848, 252, 101, 0}, 101, {INT32_MIN, 0, 181}}),
    CaseName());

// talkTimeLeft is level x 1.8 truncated, which for every level a
// percentage can give equals level x 9 / 5 in integers.
TEST(EstimateTalkTime, MatchesIntegerFormForEveryLevel)
{
    UsageStats stats = {0, 0, 0, LOW_LEVEL_START, 0};
    for (int32_t level = -3; level <= 252; ++level) {
        if (level == FULL_LEVEL)
            continue;
        EXPECT_EQ(ComputeEstimate(stats, level).talkTimeLeft, level * 9 / 5) << level;
    }
}

} // namespace
