// The one wait of a desktop host: a deadline ends it once, at or after the
// deadline, and a descriptor made ready ends it early with its handler run.
// What is counted is how often it returns, not how long it took.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include "text/clock.h"
#include "desktop/watches.h"

namespace {

class WatchesTest : public testing::Test {
protected:
    int fds[2] = {-1, -1};
    platform::Watches watches;
    int handled = 0;

    void SetUp() override
    {
        ASSERT_EQ(pipe(fds), 0);
        watches.Add(fds[0], POLLIN, [this](short revents) {
            char byte;
            if ((revents & POLLIN) && read(fds[0], &byte, 1) == 1)
                ++handled;
        });
    }

    void TearDown() override
    {
        close(fds[0]);
        close(fds[1]);
    }

    // Waits until the deadline has passed, counting the returns on the way.
    int WaitsUntil(uint64_t deadline)
    {
        int waits = 0;
        do {
            EXPECT_TRUE(watches.Wait(deadline));
            ++waits;
        } while (platform::MonotonicMs() < deadline && waits < 10000);
        return waits;
    }
};

TEST_F(WatchesTest, ASubSecondDeadlineEndsTheWaitOnce)
{
    uint64_t deadline = platform::MonotonicMs() + 200;
    EXPECT_EQ(WaitsUntil(deadline), 1) << "one sleep to the deadline, not many short ones";
    EXPECT_GE(platform::MonotonicMs(), deadline);
    EXPECT_EQ(handled, 0);
}

TEST_F(WatchesTest, ADeadlineOfSecondsAndMillisecondsEndsItOnce)
{
    uint64_t deadline = platform::MonotonicMs() + 1050;
    EXPECT_EQ(WaitsUntil(deadline), 1);
}

TEST_F(WatchesTest, AReadyDescriptorEndsTheWaitEarlyWithItsHandlerRun)
{
    uint64_t deadline = platform::MonotonicMs() + 60000;
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_TRUE(watches.Wait(deadline));
    EXPECT_EQ(handled, 1);
    EXPECT_LT(platform::MonotonicMs(), deadline);

    // Read, it wakes nobody: the next wait runs to a deadline already past.
    EXPECT_TRUE(watches.Wait(platform::MonotonicMs()));
    EXPECT_EQ(handled, 1);
}

TEST_F(WatchesTest, NothingToWaitForIsSaidAtOnce)
{
    watches.Remove(fds[0]);
    EXPECT_FALSE(watches.Wait(UINT64_MAX));
    EXPECT_TRUE(watches.Wait(platform::MonotonicMs()));
}

} // namespace
