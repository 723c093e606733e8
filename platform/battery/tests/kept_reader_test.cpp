// A reader must see every change a fresh read sees, once a battery that
// went away has been away longer than it keeps its level.  A folder of the
// kernel's kind keeps its files open and is told of supplies coming and
// going by a count of device events (here a file the test moves itself);
// any other folder, such as a demo's, is read afresh whatever was done to
// it: values rewritten or replaced by a new file, attributes and supplies
// coming and going, the whole folder replaced.
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "battery/power_reading.h"
#include "battery/sysfs_power.h"
#include "supply_tree.h"

namespace {

using battery_test::Join;
using battery_test::Node;
using battery_test::NodeKind;
using battery_test::Nodes;
using battery_test::ReadFresh;
using battery_test::Supply;
using battery_test::SupplyTree;

namespace fs = std::filesystem;

// The folder read, one level down so that what holds it can be replaced.
constexpr const char *kFolder = "up/power_supply";
constexpr const char *kEventCount = "uevent_seqnum";
// Past the time a battery away keeps its level.
constexpr uint64_t kLater = platform::battery::LastGood::kKeepGoneMs + 1;

std::string In(const std::string &path) { return std::string(kFolder) + "/" + path; }

Nodes Adapter(const char *online) { return Supply(In("AC"), {{"type", "Mains\n"}, {"online", online}}); }

Nodes Battery(const std::string &name, const char *capacity)
{
    return Supply(In(name), {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", capacity}});
}

// Writes a file under a temporary name and renames it into place, as an
// editor does: the name then leads to a new file.
void Replace(SupplyTree &tree, const std::string &path, const char *text)
{
    tree.Add(Node{path + ".new", text});
    fs::rename(tree.Root() + "/" + path + ".new", tree.Root() + "/" + path);
}

enum Policy { kAfresh, kKept };

struct Change {
    const char *name;
    std::function<void(SupplyTree &)> apply;
    BYTE acLine;  // what any read tells after the change
    BYTE percent;
    bool kernelMakes;  // a change the kernel's folder sees, so kept files must see it too
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

class ReaderSees : public testing::TestWithParam<std::tuple<Policy, Change>> {};

TEST_P(ReaderSees, WhatAFreshReadSees)
{
    const auto &[policy, change] = GetParam();
    SupplyTree tree(Join({Adapter("0\n"), Battery("BAT0", "77\n"), {{kEventCount, "100\n"}}}));
    std::string folder = tree.Root() + "/" + kFolder;
    std::string count = tree.Root() + "/" + kEventCount;
    platform::PowerSupplyReader afresh(folder.c_str());
    platform::PowerSupplyReader kept(folder.c_str(), count.c_str());
    platform::PowerSupplyReader &reader = policy == kKept ? kept : afresh;
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status, 0);
    ASSERT_EQ(status.BatteryLifePercent, 77);

    change.apply(tree);
    // Any supply that came or went moved the kernel's count.
    tree.Add(Node{kEventCount, "101\n"});
    SYSTEM_POWER_STATUS_EX fresh = ReadFresh(folder);
    EXPECT_EQ(fresh.ACLineStatus, change.acLine);
    EXPECT_EQ(fresh.BatteryLifePercent, change.percent);
    // After the change, and again from the files then kept.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        memset(&status, 0x5A, sizeof status);
        reader.Read(status, kLater + uint64_t(time));
        EXPECT_EQ(memcmp(&status, &fresh, sizeof status), 0)
            << "read " << int(status.ACLineStatus) << "/" << int(status.BatteryLifePercent) << ", fresh "
            << int(fresh.ACLineStatus) << "/" << int(fresh.BatteryLifePercent);
    }
}

std::vector<Change> Changes()
{
    return {
        Change{"nothing", [](SupplyTree &) {}, AC_LINE_OFFLINE, 77, true},
        Change{"rewritten_in_place", [](SupplyTree &t) { t.Add(Node{In("BAT0/capacity"), "76\n"}); },
               AC_LINE_OFFLINE, 76, true},
        Change{"replaced_by_a_new_file", [](SupplyTree &t) { Replace(t, In("BAT0/capacity"), "75\n"); },
               AC_LINE_OFFLINE, 75, false},
        // Nothing is left to tell the charger state.  (A battery's level read
        // before is kept when its capacity goes: last_good_test.cpp.)
        Change{"attributes_removed",
               [](SupplyTree &t) {
                   t.Remove(In("AC/online"));
                   t.Remove(In("BAT0/status"));
               },
               AC_LINE_UNKNOWN, 77, false},
        // The adapter's online appears where there was none: it was read as
        // missing before, and must not stay so.
        Change{"attribute_appears",
               [](SupplyTree &t) {
                   t.Remove(In("AC/online"));
                   t.Add(Node{In("AC/online"), "1\n"});
               },
               AC_LINE_ONLINE, 77, false},
        Change{"type_rewritten", [](SupplyTree &t) { t.Add(Node{In("AC/type"), "UPS\n"}); }, AC_LINE_OFFLINE,
               77, false},
        Change{"battery_swapped_under_the_same_name",
               [](SupplyTree &t) {
                   // The old one is kept until the new one is made, so
                   // that the new one can't be given the old one's inode.
                   fs::rename(t.Root() + "/" + In("BAT0"), t.Root() + "/old");
                   t.Add(Battery("BAT0", "30\n"));
                   t.Remove("old");
               },
               AC_LINE_OFFLINE, 30, true},
        Change{"battery_added", [](SupplyTree &t) { t.Add(Battery("BAT1", "33\n")); }, AC_LINE_OFFLINE, 55,
               true},
        Change{"battery_removed", [](SupplyTree &t) { t.Remove(In("BAT0")); }, AC_LINE_OFFLINE,
               BATTERY_PERCENTAGE_UNKNOWN, true},
        Change{"adapter_removed", [](SupplyTree &t) { t.Remove(In("AC")); }, AC_LINE_OFFLINE, 77, true},
        Change{"folder_replaced",
               [](SupplyTree &t) {
                   fs::rename(t.Root() + "/" + kFolder, t.Root() + "/old");
                   t.Add(Join({Adapter("1\n"), Battery("BAT0", "20\n")}));
               },
               AC_LINE_ONLINE, 20, false},
        Change{"folder_removed", [](SupplyTree &t) { t.Remove(kFolder); }, AC_LINE_UNKNOWN,
               BATTERY_PERCENTAGE_UNKNOWN, false},
    };
}

// Every change read afresh; those the kernel makes also from kept files.
std::vector<std::tuple<Policy, Change>> Readings()
{
    std::vector<std::tuple<Policy, Change>> readings;
    for (const Change &change : Changes()) {
        readings.emplace_back(kAfresh, change);
        if (change.kernelMakes)
            readings.emplace_back(kKept, change);
    }
    return readings;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReaderSees, testing::ValuesIn(Readings()),
    [](const testing::TestParamInfo<std::tuple<Policy, Change>> &info) {
        return std::string(std::get<0>(info.param) == kKept ? "Kept_" : "Afresh_") + std::get<1>(info.param).name;
    });

// A folder that isn't there at first is looked for again at every read.
TEST(ReaderFolder, ComesLater)
{
    SupplyTree tree;
    std::string folder = tree.Root() + "/" + kFolder;
    platform::PowerSupplyReader reader(folder.c_str());
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status);
    EXPECT_EQ(status.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
    tree.Add(Battery("BAT0", "64\n"));
    reader.Read(status);
    EXPECT_EQ(status.BatteryLifePercent, 64);
}

TEST(ReaderFolder, NullFolderIsUnknown)
{
    platform::PowerSupplyReader reader(nullptr);
    SYSTEM_POWER_STATUS_EX status;
    memset(&status, 0x5A, sizeof status);
    reader.Read(status);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);
    EXPECT_EQ(status.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
}

// The kernel's own folder, where the kept files are checked against the
// kernel's count of device events: the same as a fresh read.  A real
// battery may move between the two reads, so one agreeing pair will do.
TEST(ReaderFolder, KernelFolderReadsAsAFreshRead)
{
    const char *kernel = "/sys/class/power_supply";
    if (!fs::is_directory(kernel))
        GTEST_SKIP() << "no power-supply class here";
    platform::PowerSupplyReader reader(kernel);
    bool agreed = false;
    for (int time = 0; time < 3 && !agreed; ++time) {
        SYSTEM_POWER_STATUS_EX kept;
        memset(&kept, 0x5A, sizeof kept);
        reader.Read(kept);
        SYSTEM_POWER_STATUS_EX fresh = ReadFresh(kernel);
        agreed = memcmp(&kept, &fresh, sizeof kept) == 0;
    }
    EXPECT_TRUE(agreed);
}

} // namespace
