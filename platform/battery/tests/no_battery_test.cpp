// What the reader says when its first reading finds no battery: which
// folder it read, that there is none there, and why when the folder can't
// be read.  Nothing when there is a battery, whatever it reads.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "battery/sysfs_power.h"
#include "supply_tree.h"

namespace {

using battery_test::NodeKind;
using battery_test::Nodes;
using battery_test::Supply;
using battery_test::SupplyTree;

constexpr const char *kUnknown = "; the battery level is unknown (255)";

struct Case {
    const char *name;
    Nodes nodes;
    const char *note;  // what follows the folder's path; null for no note at all
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class NoBattery : public testing::TestWithParam<Case> {};

TEST_P(NoBattery, Note)
{
    SupplyTree tree(GetParam().nodes);
    std::string folder = tree.Root() + "/power_supply";
    platform::PowerSupplyReader reader(folder.c_str());
    EXPECT_EQ(reader.NoBatteryNote(), "");  // nothing read yet
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status);
    std::string expected = GetParam().note ? "found no battery in " + folder + GetParam().note + kUnknown : "";
    EXPECT_EQ(reader.NoBatteryNote(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, NoBattery,
    testing::Values(
        Case{"FolderMissing", {}, " (No such file or directory)"},
        Case{"FileInPlaceOfTheFolder", {{"power_supply", "Battery\n"}}, " (Not a directory)"},
        Case{"FolderEmpty", {{"power_supply", "", NodeKind::Folder}}, ""},
        Case{"OnlyAnAdapter", Supply("power_supply/AC", {{"type", "Mains\n"}, {"online", "1\n"}}), ""},
        Case{"OnlyAPeripheralsBattery",
             Supply("power_supply/hid", {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "50\n"}}), ""},
        Case{"OnlyAnAbsentBattery",
             Supply("power_supply/BAT0", {{"type", "Battery\n"}, {"present", "0\n"}, {"capacity", "50\n"}}), ""},
        Case{"ABattery", Supply("power_supply/BAT0", {{"type", "Battery\n"}, {"capacity", "50\n"}}), nullptr},
        // The battery is there; its level is another matter.
        Case{"ABatteryReadingGarbage", Supply("power_supply/BAT0", {{"type", "Battery\n"}, {"capacity", "?\n"}}),
             nullptr}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Only the first reading counts: a battery found later is what the reports
// show, and the note, once given, doesn't change.
TEST(NoBatteryLater, TheFirstReadingSays)
{
    SupplyTree tree(Nodes{{"power_supply", "", NodeKind::Folder}});
    std::string folder = tree.Root() + "/power_supply";
    platform::PowerSupplyReader reader(folder.c_str());
    SYSTEM_POWER_STATUS_EX status;
    reader.Read(status);
    tree.Add(Supply("power_supply/BAT0", {{"type", "Battery\n"}, {"capacity", "50\n"}}));
    reader.Read(status);
    EXPECT_EQ(status.BatteryLifePercent, 50);
    EXPECT_EQ(reader.NoBatteryNote(), "found no battery in " + folder + kUnknown);
}

} // namespace
