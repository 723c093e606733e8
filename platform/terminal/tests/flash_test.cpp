// The terminal's flash split at its delay, so that the loop goes on while
// the screen shows turned over, as the terminal descriptions write it.
#include <gtest/gtest.h>

#include "../screen.h"

namespace {

struct FlashCase {
    const char *cap;
    const char *on;
    unsigned delayMs;
    const char *off;
};

class SplitFlashTest : public testing::TestWithParam<FlashCase> {};

TEST_P(SplitFlashTest, OnDelayOff)
{
    platform::terminal::FlashSteps steps = platform::terminal::SplitFlash(GetParam().cap);
    EXPECT_EQ(steps.on, GetParam().on);
    EXPECT_EQ(steps.delayMs, GetParam().delayMs);
    EXPECT_EQ(steps.off, GetParam().off);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFlashTest,
    testing::Values(
        FlashCase{"\033[?5h$<100/>\033[?5l", "\033[?5h", 100, "\033[?5l"},
        FlashCase{"\033[?5h$<200/>\033[?5l", "\033[?5h", 200, "\033[?5l"},
        // A delay with tenths and its flags, and one more before the end.
        FlashCase{"\033[?5h$<15.5*>\033[?5l$<5>", "\033[?5h", 20, "\033[?5l"},
        // No delay: all of it at once.
        FlashCase{"\033g", "\033g", 0, ""},
        // A delay without its end is no delay.
        FlashCase{"\033[?5h$<100", "\033[?5h", 0, ""},
        // Absurd delays are kept within ten seconds.
        FlashCase{"a$<99999999999>b", "a", 10000, "b"}));

} // namespace
