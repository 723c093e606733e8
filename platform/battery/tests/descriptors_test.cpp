// The reader and the process's descriptors: it holds none of them between
// readings, and a reading made without any descriptor to spare is a
// reading that found no battery, said so at the first reading.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "../power_reading.h"
#include "battery/sysfs_power.h"
#include "supply_tree.h"

namespace {

using battery_test::Join;
using battery_test::Node;
using battery_test::Nodes;
using battery_test::OpenUnder;
using battery_test::Supply;
using battery_test::SupplyTree;

constexpr const char *kFolder = "power_supply";
// Past the time a battery away keeps its level.
constexpr uint64_t kLater = platform::battery::LastGood::kKeepGoneMs + 1;

std::string In(const std::string &path) { return std::string(kFolder) + "/" + path; }

Nodes Laptop()
{
    return Join({Supply(In("AC"), {{"type", "Mains\n"}, {"online", "0\n"}}),
                 Supply(In("BAT0"), {{"type", "Battery\n"}, {"present", "1\n"}, {"status", "Discharging\n"},
                                     {"capacity", "77\n"}})});
}

// Lowers the process's limit of descriptors for the test, and puts it back.
class Descriptors : public testing::Test {
protected:
    static constexpr rlim_t kLimit = 64;

    void SetUp() override
    {
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0);
        struct rlimit low = saved_;
        low.rlim_cur = kLimit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        // Whatever a reading needs once, the sanitizers' checks among it, is
        // set up by a reading while descriptors are free.
        battery_test::ReadFresh(folder);
    }

    void TearDown() override
    {
        Release();
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

    // Takes every free descriptor but spare.
    void Exhaust(int spare)
    {
        int fd;
        while ((fd = dup(0)) >= 0)
            taken_.push_back(fd);
        ASSERT_EQ(errno, EMFILE);
        for (; spare > 0 && !taken_.empty(); --spare) {
            close(taken_.back());
            taken_.pop_back();
        }
    }

    void Release()
    {
        for (int fd : taken_)
            close(fd);
        taken_.clear();
    }

    SupplyTree tree{Laptop()};
    std::string folder = tree.Root() + "/" + kFolder;

private:
    struct rlimit saved_;
    std::vector<int> taken_;
};

TEST_F(Descriptors, NoneHeldBetweenReadings)
{
    platform::PowerSupplyReader reader(folder.c_str());
    SYSTEM_POWER_STATUS_EX status;
    for (int time = 0; time < 2; ++time) {
        reader.Read(status, time);
        EXPECT_EQ(status.BatteryLifePercent, 77);
        EXPECT_EQ(OpenUnder(tree.Root()), 0);
    }
}

// Out of descriptors, the battery keeps its level for a while as one away
// does, then it is unknown; the charger can't be read, so its state is
// unknown.  Once there are descriptors again, it is read.  spare: the
// descriptors left free, none for the folder or one for it alone.
class OutOfDescriptors : public Descriptors, public testing::WithParamInterface<int> {};

TEST_P(OutOfDescriptors, IsAReadingThatFoundNoBattery)
{
    platform::PowerSupplyReader reader(folder.c_str());
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status, 0);
    ASSERT_EQ(status.BatteryLifePercent, 77);

    Exhaust(GetParam());
    reader.Read(status, 1);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);
    EXPECT_EQ(status.BatteryLifePercent, 77);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_HIGH);
    reader.Read(status, kLater);
    Release();
    EXPECT_EQ(status.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_UNKNOWN);

    tree.Add(Node{In("BAT0/capacity"), "70\n"});
    reader.Read(status, kLater + 1);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
    EXPECT_EQ(status.BatteryLifePercent, 70);
}

// A first reading without descriptors says why it found nothing.
TEST_P(OutOfDescriptors, FirstReadingSaysSo)
{
    platform::PowerSupplyReader reader(folder.c_str());
    SYSTEM_POWER_STATUS_EX status;
    Exhaust(GetParam());
    reader.Read(status, 0);
    Release();
    EXPECT_EQ(status.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_UNKNOWN);
    EXPECT_EQ(reader.NoBatteryNote(),
              "found no battery in " + folder + " (Too many open files); the battery level is unknown (255)");
}

INSTANTIATE_TEST_SUITE_P(Spare, OutOfDescriptors, testing::Values(0, 1));

} // namespace
