// A reader that keeps the folder's files open between readings must see
// every change a fresh read sees: values rewritten in place or replaced by
// a new file, attributes and supplies coming and going, a supply's folder
// swapped for another under the same name, the whole folder (or a folder
// above it) replaced.
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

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

class KeptReader : public testing::TestWithParam<Change> {};

TEST_P(KeptReader, SeesWhatAFreshReadSees)
{
    SupplyTree tree(Join({Adapter("0\n"), Battery("BAT0", "77\n")}));
    std::string folder = tree.Root() + "/" + kFolder;
    platform::PowerSupplyReader reader(folder.c_str());
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status);
    ASSERT_EQ(status.BatteryLifePercent, 77);

    GetParam().apply(tree);
    SYSTEM_POWER_STATUS_EX fresh = ReadFresh(folder);
    EXPECT_EQ(fresh.ACLineStatus, GetParam().acLine);
    EXPECT_EQ(fresh.BatteryLifePercent, GetParam().percent);
    // Right after the change, and again from the files then kept.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        memset(&status, 0x5A, sizeof status);
        reader.Read(status);
        EXPECT_EQ(memcmp(&status, &fresh, sizeof status), 0)
            << "kept " << int(status.ACLineStatus) << "/" << int(status.BatteryLifePercent) << ", fresh "
            << int(fresh.ACLineStatus) << "/" << int(fresh.BatteryLifePercent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptReader,
    testing::Values(
        Change{"nothing", [](SupplyTree &) {}, AC_LINE_OFFLINE, 77},
        Change{"rewritten_in_place", [](SupplyTree &t) { t.Add(Node{In("BAT0/capacity"), "76\n"}); },
               AC_LINE_OFFLINE, 76},
        Change{"replaced_by_a_new_file", [](SupplyTree &t) { Replace(t, In("BAT0/capacity"), "75\n"); },
               AC_LINE_OFFLINE, 75},
        Change{"attribute_removed", [](SupplyTree &t) { t.Remove(In("BAT0/capacity")); }, AC_LINE_OFFLINE,
               BATTERY_PERCENTAGE_UNKNOWN},
        // The adapter's online appears where there was none: it was read
        // as missing before, and must not stay so.
        Change{"attribute_appears",
               [](SupplyTree &t) {
                   t.Remove(In("AC/online"));
                   t.Add(Node{In("AC/online"), "1\n"});
               },
               AC_LINE_ONLINE, 77},
        Change{"type_rewritten", [](SupplyTree &t) { t.Add(Node{In("AC/type"), "UPS\n"}); }, AC_LINE_OFFLINE, 77},
        Change{"battery_swapped_under_the_same_name",
               [](SupplyTree &t) {
                   t.Remove(In("BAT0"));
                   t.Add(Battery("BAT0", "30\n"));
               },
               AC_LINE_OFFLINE, 30},
        Change{"battery_added", [](SupplyTree &t) { t.Add(Battery("BAT1", "33\n")); }, AC_LINE_OFFLINE, 55},
        Change{"supply_link_retargeted",
               [](SupplyTree &t) {
                   t.Add(Battery("../elsewhere", "12\n"));
                   t.Remove(In("BAT0"));
                   t.Add(Node{In("BAT0"), "../elsewhere", NodeKind::Link});
               },
               AC_LINE_OFFLINE, 12},
        Change{"folder_replaced",
               [](SupplyTree &t) {
                   fs::rename(t.Root() + "/" + kFolder, t.Root() + "/old");
                   t.Add(Join({Adapter("1\n"), Battery("BAT0", "20\n")}));
               },
               AC_LINE_ONLINE, 20},
        // Removed while the reader holds it open, which the folder itself
        // sends no word of.
        Change{"folder_removed_and_made_again",
               [](SupplyTree &t) {
                   t.Remove(kFolder);
                   t.Add(Join({Adapter("1\n"), Battery("BAT0", "22\n")}));
               },
               AC_LINE_ONLINE, 22},
        Change{"folder_above_replaced",
               [](SupplyTree &t) {
                   fs::rename(t.Root() + "/up", t.Root() + "/old");
                   t.Add(Join({Adapter("1\n"), Battery("BAT0", "21\n")}));
               },
               AC_LINE_ONLINE, 21},
        Change{"folder_removed", [](SupplyTree &t) { t.Remove(kFolder); }, AC_LINE_UNKNOWN,
               BATTERY_PERCENTAGE_UNKNOWN}),
    [](const testing::TestParamInfo<Change> &info) { return std::string(info.param.name); });

// A folder that isn't there at first is looked for again at every read.
TEST(KeptReaderFolder, ComesLater)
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

TEST(KeptReaderFolder, NullFolderIsUnknown)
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
TEST(KeptReaderFolder, KernelFolderReadsAsAFreshRead)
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
