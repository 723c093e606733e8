// A reading that never comes back: an attribute that is a pipe nobody
// writes to, whose open waits for a writer as a controller that stopped
// answering leaves a read waiting.  The reader waits for it up to its
// deadline and then answers as for a reading that found no battery (the
// last good level for a few minutes, then unknown); while it is still out,
// the next readings answer so at once and start nothing more.  Each
// reading is made from a thread of the test's own and given far longer
// than the deadline, so that a reader that hangs fails the test instead of
// holding it up.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../power_reading.h"
#include "battery/sysfs_power.h"
#include "supply_tree.h"

namespace {

using battery_test::Join;
using battery_test::Node;
using battery_test::Supply;
using battery_test::SupplyTree;

constexpr const char *kFolder = "power_supply";
constexpr const char *kCapacity = "power_supply/BAT0/capacity";
constexpr BYTE kNoPercent = BATTERY_PERCENTAGE_UNKNOWN;
// Short, to keep the test short; long enough for any reading that answers.
constexpr uint64_t kDeadlineMs = 300;
// What "came back, didn't hang" is given: many times the deadline.
constexpr auto kHung = std::chrono::seconds(10);
constexpr uint64_t kMinute = 60 * 1000;

std::set<std::string> Threads()
{
    std::set<std::string> threads;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(entry.path().filename().string());
    return threads;
}

class StuckReading : public testing::Test {
protected:
    void TearDown() override { Unstick(); }

    // The capacity becomes a pipe that nobody opens to write.
    void Stick()
    {
        tree.Remove(kCapacity);
        ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);
        stuck_ = true;
    }

    // The pipe opened to write and closed: the reading waiting on it goes on.
    void Unstick()
    {
        if (!stuck_)
            return;
        stuck_ = false;
        int fd = open(Path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    }

    // A reading, true when it came back.
    bool Read(SYSTEM_POWER_STATUS_EX &status, uint64_t nowMs)
    {
        auto reading = std::async(std::launch::async, [&] { reader.Read(status, nowMs); });
        if (reading.wait_for(kHung) == std::future_status::ready)
            return true;
        // Let it end, so that the test can.
        Unstick();
        reading.wait();
        return false;
    }

    std::string Path() const { return tree.Root() + "/" + kCapacity; }

    SupplyTree tree{Join({Supply(std::string(kFolder) + "/AC", {{"type", "Mains\n"}, {"online", "0\n"}}),
                          Supply(std::string(kFolder) + "/BAT0",
                                 {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "77\n"}})})};
    std::string folder = tree.Root() + "/" + kFolder;
    platform::PowerSupplyReader reader{folder.c_str(), kDeadlineMs};

private:
    bool stuck_ = false;
};

TEST_F(StuckReading, FirstReadingIsUnknown)
{
    Stick();
    SYSTEM_POWER_STATUS_EX status;
    ASSERT_TRUE(Read(status, 0)) << "the reading hung";
    EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);
    EXPECT_EQ(status.BatteryLifePercent, kNoPercent);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_UNKNOWN);
    EXPECT_EQ(reader.NoBatteryNote(), "can't read " + folder + " (no answer within 300 ms); the battery level is unknown (255)");
}

// The last good level through a stuck reading, for as long as a battery
// away keeps it; then unknown; then read again once the reading is done.
TEST_F(StuckReading, KeepsTheLastGoodLevelForAWhile)
{
    SYSTEM_POWER_STATUS_EX status;
    ASSERT_TRUE(Read(status, 0));
    ASSERT_EQ(status.BatteryLifePercent, 77);
    Stick();
    ASSERT_TRUE(Read(status, kMinute)) << "the reading hung";
    EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);
    EXPECT_EQ(status.BatteryLifePercent, 77);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_HIGH);
    uint64_t later = kMinute + platform::battery::LastGood::kKeepGoneMs + 1;
    ASSERT_TRUE(Read(status, later)) << "a reading after the stuck one hung";
    EXPECT_EQ(status.BatteryLifePercent, kNoPercent);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_UNKNOWN);

    // Once the stuck reading has come back, the next one reads the folder.
    Unstick();
    tree.Remove(kCapacity);
    tree.Add(Node{kCapacity, "70\n"});
    auto until = std::chrono::steady_clock::now() + kHung;
    do
        ASSERT_TRUE(Read(status, later + kMinute));
    while (status.ACLineStatus == AC_LINE_UNKNOWN && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
    EXPECT_EQ(status.BatteryLifePercent, 70);
}

// One thread, whatever the readings asked while it is stuck.
TEST_F(StuckReading, StartsNoSecondThread)
{
    Stick();
    SYSTEM_POWER_STATUS_EX status;
    ASSERT_TRUE(Read(status, 0)) << "the reading hung";
    std::set<std::string> once = Threads();
    for (int minute = 1; minute <= 3; ++minute) {
        ASSERT_TRUE(Read(status, minute * kMinute)) << "a reading after the stuck one hung";
        EXPECT_EQ(status.BatteryLifePercent, kNoPercent);
    }
    for (const std::string &thread : Threads())
        EXPECT_TRUE(once.count(thread)) << "a thread started while the reading was stuck";
}

// The reader's thread has every signal blocked, so that a signal sent to
// the process goes to the thread that takes it, whatever the mask of the
// thread that started the reader's.
TEST(ReadingThread, BlocksSignals)
{
    SupplyTree tree(Supply("BAT0", {{"type", "Battery\n"}, {"capacity", "50\n"}}));
    sigset_t none, saved;
    sigemptyset(&none);
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &none, &saved), 0);
    std::set<std::string> before = Threads();
    platform::PowerSupplyReader reader(tree.Root().c_str());
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status, 0);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ASSERT_EQ(status.BatteryLifePercent, 50);

    int checked = 0;
    for (const std::string &thread : Threads()) {
        if (before.count(thread))
            continue;
        std::ifstream file("/proc/self/task/" + thread + "/status");
        std::string line;
        unsigned long long blocked = 0;
        while (std::getline(file, line)) {
            if (line.starts_with("SigBlk:"))
                blocked = std::stoull(line.substr(7), nullptr, 16);
        }
        for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGALRM, SIGUSR1, SIGWINCH, SIGPIPE})
            EXPECT_TRUE(blocked & (1ull << (signo - 1))) << "signal " << signo << " reaches the reader's thread";
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

} // namespace
