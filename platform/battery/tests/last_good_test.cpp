// A reader going on from one reading to the next keeps, for a battery read
// before and still there, the last good value of whatever its level is told
// by when one reading of it fails or is out of range, and keeps it for a few
// minutes while the battery is away (its folder gone or made again, its
// present 0, the whole folder unreadable); the level is unknown only while
// no battery was ever read well and once the battery has been away longer.
// The charger state is read as it is.  A step is a minute after the one
// before unless it says otherwise.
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
using battery_test::Supply;
using battery_test::SupplyTree;

constexpr const char *kFolder = "power_supply";
constexpr BYTE kNoPercent = BATTERY_PERCENTAGE_UNKNOWN;

std::string In(const std::string &path) { return std::string(kFolder) + "/" + path; }

Nodes Mains(const char *online) { return Supply(In("AC"), {{"type", "Mains\n"}, {"online", online}}); }

Nodes Battery(const std::string &name, const char *status, const char *capacity)
{
    return Supply(In(name), {{"type", "Battery\n"}, {"status", status}, {"capacity", capacity}});
}

Nodes StoringBattery(const std::string &name, const char *energyNow)
{
    return Supply(In(name), {{"type", "Battery\n"},
                             {"status", "Discharging\n"},
                             {"energy_now", energyNow},
                             {"energy_full", "50000000\n"}});
}

// Writes an attribute in place, as the kernel's values change.
std::function<void(SupplyTree &)> Set(const std::string &attribute, const std::string &text)
{
    return [=](SupplyTree &tree) {
        std::filesystem::path path = tree.Root() + "/" + In(attribute);
        if (std::filesystem::is_directory(path))
            std::filesystem::remove(path);
        tree.Add(Node{In(attribute), text});
    };
}

std::function<void(SupplyTree &)> Both(std::function<void(SupplyTree &)> first,
                                       std::function<void(SupplyTree &)> second)
{
    return [=](SupplyTree &tree) {
        first(tree);
        second(tree);
    };
}

// A folder in place of the file: reading it fails (EISDIR), as a driver's
// I/O error does.
std::function<void(SupplyTree &)> Unreadable(const std::string &attribute)
{
    return [=](SupplyTree &tree) {
        tree.Remove(In(attribute));
        tree.Add(Node{In(attribute), "", NodeKind::Folder});
    };
}

std::function<void(SupplyTree &)> Add(const Nodes &nodes)
{
    return [=](SupplyTree &tree) { tree.Add(nodes); };
}

std::function<void(SupplyTree &)> Remove(const std::string &path)
{
    return [=](SupplyTree &tree) { tree.Remove(path); };
}

const auto kNothing = [](SupplyTree &) {};

struct Step {
    const char *what;
    std::function<void(SupplyTree &)> change;
    BYTE acLine;
    BYTE percent;
    int minutes = 1;  // after the step before
};

// Longer than a battery away keeps its level.
constexpr int kAwayTooLong = 6;
static_assert(kAwayTooLong * 60 * 1000 > platform::battery::LastGood::kKeepGoneMs);

struct Timeline {
    const char *name;
    Nodes start;
    std::vector<Step> steps;
};

void PrintTo(const Timeline &t, std::ostream *os) { *os << t.name; }

class LastGood : public testing::TestWithParam<Timeline> {};

TEST_P(LastGood, Timeline)
{
    const Timeline &timeline = GetParam();
    SupplyTree tree(timeline.start);
    std::string folder = tree.Root() + "/" + kFolder;
    platform::PowerSupplyReader reader(folder.c_str());
    uint64_t now = 0;
    for (const Step &step : timeline.steps) {
        now += uint64_t(step.minutes) * 60 * 1000;
        SCOPED_TRACE(step.what);
        step.change(tree);
        SYSTEM_POWER_STATUS_EX status;
        reader.Read(status, now);
        EXPECT_EQ(status.ACLineStatus, step.acLine);
        EXPECT_EQ(status.BatteryLifePercent, step.percent);
        if (step.percent == kNoPercent)
            EXPECT_TRUE(status.BatteryFlag == BATTERY_FLAG_UNKNOWN || status.BatteryFlag == BATTERY_FLAG_NO_BATTERY);
        else
            EXPECT_NE(status.BatteryFlag, BATTERY_FLAG_UNKNOWN);
    }
}

std::vector<Timeline> Timelines()
{
    const Nodes laptop = Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "77\n")});
    return {
        {"flicker_of_garbage",
         laptop,
         {{"healthy", kNothing, AC_LINE_OFFLINE, 77},
          {"capacity empty", Set("BAT0/capacity", ""), AC_LINE_OFFLINE, 77},
          {"capacity a bare newline", Set("BAT0/capacity", "\n"), AC_LINE_OFFLINE, 77},
          {"capacity over 100", Set("BAT0/capacity", "150\n"), AC_LINE_OFFLINE, 77},
          {"capacity negative", Set("BAT0/capacity", "-5\n"), AC_LINE_OFFLINE, 77},
          {"capacity garbage", Set("BAT0/capacity", "\x01\xfe\n"), AC_LINE_OFFLINE, 77},
          {"capacity unreadable", Unreadable("BAT0/capacity"), AC_LINE_OFFLINE, 77},
          {"capacity gone", Remove(In("BAT0/capacity")), AC_LINE_OFFLINE, 77},
          {"recovers with a new level", Set("BAT0/capacity", "76\n"), AC_LINE_OFFLINE, 76},
          {"garbage again keeps the newest", Set("BAT0/capacity", "x\n"), AC_LINE_OFFLINE, 76},
          // A level of 0 is a level: nothing tells it from a real one.
          {"capacity 0", Set("BAT0/capacity", "0\n"), AC_LINE_OFFLINE, 0}}},
        {"never_read_well",
         Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "\n")}),
         {{"garbage from the start", kNothing, AC_LINE_OFFLINE, kNoPercent},
          {"then a level", Set("BAT0/capacity", "40\n"), AC_LINE_OFFLINE, 40}}},
        {"battery_gone",
         Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "77\n"), {{In("BAT0/present"), "1\n"}}}),
         {{"healthy", kNothing, AC_LINE_OFFLINE, 77},
          {"removed", Remove(In("BAT0")), AC_LINE_OFFLINE, 77},
          // Its folder made again: the same battery, its driver reloaded.
          {"back with garbage",
           Add(Join({Battery("BAT0", "Discharging\n", "x\n"), {{In("BAT0/present"), "1\n"}}})), AC_LINE_OFFLINE,
           77},
          {"then a level", Set("BAT0/capacity", "60\n"), AC_LINE_OFFLINE, 60},
          {"present 0", Set("BAT0/present", "0\n"), AC_LINE_OFFLINE, 60},
          {"present again with garbage", Both(Set("BAT0/present", "1\n"), Set("BAT0/capacity", "\n")),
           AC_LINE_OFFLINE, 60},
          {"its folder unreadable", Both(Remove(In("BAT0")), Add({{In("BAT0"), "not a folder\n"}})),
           AC_LINE_OFFLINE, 60},
          {"its folder back with garbage",
           Both(Remove(In("BAT0")),
                Add(Join({Battery("BAT0", "Discharging\n", "\n"), {{In("BAT0/present"), "1\n"}}}))),
           AC_LINE_OFFLINE, 60},
          {"present 0 again", Set("BAT0/present", "0\n"), AC_LINE_OFFLINE, 60},
          {"still away at the last minute kept", kNothing, AC_LINE_OFFLINE, 60, 4},
          {"away too long", kNothing, AC_LINE_OFFLINE, kNoPercent, 1},
          // Gone: nothing of it is left to keep.
          {"present with garbage after that", Set("BAT0/present", "1\n"), AC_LINE_OFFLINE, kNoPercent},
          // A present that can't be read counts as present.
          {"a level, present garbled", Both(Set("BAT0/present", "?\n"), Set("BAT0/capacity", "61\n")),
           AC_LINE_OFFLINE, 61},
          {"garbage, present garbled", Set("BAT0/capacity", "\n"), AC_LINE_OFFLINE, 61},
          {"removed for long", Remove(In("BAT0")), AC_LINE_OFFLINE, kNoPercent, kAwayTooLong},
          {"back with garbage after that",
           Add(Join({Battery("BAT0", "Discharging\n", "x\n"), {{In("BAT0/present"), "1\n"}}})), AC_LINE_OFFLINE,
           kNoPercent}}},
        // The whole folder can't be read: the charger state can't be told,
        // the battery keeps its level for a few minutes all the same.
        {"folder_gone",
         laptop,
         {{"healthy", kNothing, AC_LINE_OFFLINE, 77},
          {"folder removed", Remove(kFolder), AC_LINE_UNKNOWN, 77},
          {"back with garbage", Add(Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "x\n")})),
           AC_LINE_OFFLINE, 77},
          {"replaced by a file", Both(Remove(kFolder), Add({{kFolder, "not a folder\n"}})), AC_LINE_UNKNOWN, 77},
          {"away too long", kNothing, AC_LINE_UNKNOWN, kNoPercent, kAwayTooLong},
          {"back with garbage after that",
           Both(Remove(kFolder), Add(Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "x\n")}))),
           AC_LINE_OFFLINE, kNoPercent}}},
        {"charger_state_read_as_it_is",
         Join({Mains("1\n"), Battery("BAT0", "Charging\n", "50\n")}),
         {{"charging", kNothing, AC_LINE_ONLINE, 50},
          {"everything garbled",
           Both(Set("AC/online", "yes\n"), Both(Set("BAT0/status", "\x02\n"), Set("BAT0/capacity", "999\n"))),
           AC_LINE_UNKNOWN, 50},
          {"unplugged", Both(Set("AC/online", "0\n"), Set("BAT0/status", "Discharging\n")), AC_LINE_OFFLINE, 50}}},
        {"each_battery_keeps_its_own",
         Join({Battery("BAT0", "Discharging\n", "40\n"), Battery("BAT1", "Unknown\n", "70\n")}),
         {{"both read", kNothing, AC_LINE_OFFLINE, 55},
          {"one garbled while the other moves", Both(Set("BAT1/capacity", "x\n"), Set("BAT0/capacity", "30\n")),
           AC_LINE_OFFLINE, 50},
          // Away for a moment, it still counts with its last good level.
          {"the garbled one removed", Remove(In("BAT1")), AC_LINE_OFFLINE, 50},
          {"away too long", kNothing, AC_LINE_OFFLINE, 30, kAwayTooLong},
          // A battery never read well can't be combined with the other.
          {"back with garbage", Add(Battery("BAT1", "Unknown\n", "x\n")), AC_LINE_OFFLINE, kNoPercent},
          {"then a level", Set("BAT1/capacity", "90\n"), AC_LINE_OFFLINE, 60}}},
        {"combined_by_energy",
         Join({StoringBattery("BAT0", "20000000\n"), StoringBattery("BAT1", "45000000\n")}),
         {{"both read", kNothing, AC_LINE_OFFLINE, 65},
          {"one energy garbled while the other moves",
           Both(Set("BAT0/energy_now", "\n"), Set("BAT1/energy_now", "40000000\n")), AC_LINE_OFFLINE, 60},
          {"the other's full garbled", Set("BAT1/energy_full", "-1\n"), AC_LINE_OFFLINE, 60},
          {"both back", Both(Set("BAT0/energy_now", "10000000\n"), Set("BAT1/energy_full", "50000000\n")),
           AC_LINE_OFFLINE, 50}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Timelines, LastGood, testing::ValuesIn(Timelines()),
                         [](const testing::TestParamInfo<Timeline> &info) { return std::string(info.param.name); });

// A reading on its own has nothing before it to keep.
TEST(LastGoodFresh, OneReadingKeepsNothing)
{
    SupplyTree tree(Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "77\n")}));
    std::string folder = tree.Root() + "/" + kFolder;
    EXPECT_EQ(battery_test::ReadFresh(folder).BatteryLifePercent, 77);
    tree.Add(Node{In("BAT0/capacity"), "\n"});
    EXPECT_EQ(battery_test::ReadFresh(folder).BatteryLifePercent, kNoPercent);
}

} // namespace
