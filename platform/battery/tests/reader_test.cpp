// A reader must see every change a fresh read sees, once a battery that
// went away has been away longer than it keeps its level: values rewritten
// or replaced by a new file, attributes and supplies coming and going, the
// whole folder replaced.
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../power_reading.h"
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

struct Change {
    const char *name;
    std::function<void(SupplyTree &)> apply;
    BYTE acLine;  // what any read tells after the change
    BYTE percent;
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

class ReaderSees : public testing::TestWithParam<Change> {};

TEST_P(ReaderSees, WhatAFreshReadSees)
{
    const Change &change = GetParam();
    SupplyTree tree(Join({Adapter("0\n"), Battery("BAT0", "77\n")}));
    std::string folder = tree.Root() + "/" + kFolder;
    platform::PowerSupplyReader reader(folder.c_str());
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status, 0);
    ASSERT_EQ(status.BatteryLifePercent, 77);

    change.apply(tree);
    SYSTEM_POWER_STATUS_EX fresh = ReadFresh(folder);
    EXPECT_EQ(fresh.ACLineStatus, change.acLine);
    EXPECT_EQ(fresh.BatteryLifePercent, change.percent);
    // After the change, and at the reading after.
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
        Change{"nothing", [](SupplyTree &) {}, AC_LINE_OFFLINE, 77},
        Change{"rewritten_in_place", [](SupplyTree &t) { t.Add(Node{In("BAT0/capacity"), "76\n"}); },
               AC_LINE_OFFLINE, 76},
        Change{"replaced_by_a_new_file", [](SupplyTree &t) { Replace(t, In("BAT0/capacity"), "75\n"); },
               AC_LINE_OFFLINE, 75},
        // Nothing is left to tell the charger state.  (A battery's level read
        // before is kept when its capacity goes: last_good_test.cpp.)
        Change{"attributes_removed",
               [](SupplyTree &t) {
                   t.Remove(In("AC/online"));
                   t.Remove(In("BAT0/status"));
               },
               AC_LINE_UNKNOWN, 77},
        // The adapter's online appears where there was none: it was read as
        // missing before, and must not stay so.
        Change{"attribute_appears",
               [](SupplyTree &t) {
                   t.Remove(In("AC/online"));
                   t.Add(Node{In("AC/online"), "1\n"});
               },
               AC_LINE_ONLINE, 77},
        Change{"type_rewritten", [](SupplyTree &t) { t.Add(Node{In("AC/type"), "UPS\n"}); }, AC_LINE_OFFLINE,
               77},
        Change{"battery_swapped_under_the_same_name",
               [](SupplyTree &t) {
                   fs::rename(t.Root() + "/" + In("BAT0"), t.Root() + "/old");
                   t.Add(Battery("BAT0", "30\n"));
                   t.Remove("old");
               },
               AC_LINE_OFFLINE, 30},
        Change{"battery_added", [](SupplyTree &t) { t.Add(Battery("BAT1", "33\n")); }, AC_LINE_OFFLINE, 55},
        Change{"battery_removed", [](SupplyTree &t) { t.Remove(In("BAT0")); }, AC_LINE_OFFLINE,
               BATTERY_PERCENTAGE_UNKNOWN},
        Change{"adapter_removed", [](SupplyTree &t) { t.Remove(In("AC")); }, AC_LINE_OFFLINE, 77},
        Change{"folder_replaced",
               [](SupplyTree &t) {
                   fs::rename(t.Root() + "/" + kFolder, t.Root() + "/old");
                   t.Add(Join({Adapter("1\n"), Battery("BAT0", "20\n")}));
               },
               AC_LINE_ONLINE, 20},
        Change{"folder_removed", [](SupplyTree &t) { t.Remove(kFolder); }, AC_LINE_UNKNOWN,
               BATTERY_PERCENTAGE_UNKNOWN},
    };
}

INSTANTIATE_TEST_SUITE_P(Changes, ReaderSees, testing::ValuesIn(Changes()),
                         [](const testing::TestParamInfo<Change> &info) { return std::string(info.param.name); });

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

} // namespace
