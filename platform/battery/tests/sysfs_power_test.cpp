// What the reader makes of a power-supply folder: the charger state, the
// level and its flags, the time left, and the unknown values wherever the
// folder can't tell.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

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

// The finding that no battery counts, which is not the same as kUnknownFlag: an empty folder, a
// charger alone, an absent battery or a mouse's own battery give it, while a folder that can't be
// opened does not.
constexpr BYTE kNone = BATTERY_FLAG_NO_BATTERY;
// Stands alone. A battery whose level can't be told gives just this even while it charges: the
// value is 0xFF, every bit set, so a charging bit could not be told apart in it.
constexpr BYTE kUnknownFlag = BATTERY_FLAG_UNKNOWN;
// Expected from 67 to 100 percent, or with no percentage at all when capacity_level says High or
// Full.
constexpr BYTE kHigh = BATTERY_FLAG_HIGH;
// Expected from 5 to 32 percent. From 33 to 66 no level flag is set, which the tables below write
// as a plain 0.
constexpr BYTE kLow = BATTERY_FLAG_LOW;
// Expected from 0 to 4 percent. The low flag stays set beside the critical one, so a caller that
// tests only for low still sees the battery as low.
constexpr BYTE kCritical = BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL;
// Combined with the level flag: charging at 20 percent is kLow | kCharging, at 50 percent
// kCharging alone. It follows the battery's own status, so it is set even where the mains entry
// reads offline.
constexpr BYTE kCharging = BATTERY_FLAG_CHARGING;
// The flags can be known when the percentage isn't: a charging battery with only a capacity_level
// of Low gives this together with kLow | kCharging.
constexpr BYTE kNoPercent = BATTERY_PERCENTAGE_UNKNOWN;
constexpr DWORD kNoTime = BATTERY_LIFE_UNKNOWN;

// The folder is AC each time, so adding a second one to the same tree rewrites the first one's
// files instead of making another charger.
Nodes Mains(const char *online) { return Supply("AC", {{"type", "Mains\n"}, {"online", online}}); }

// The name may be a path such as devices/BAT0, since the tree makes missing parent folders. Values
// are written exactly as given, so the caller supplies the newline or leaves it out on purpose.
Nodes Battery(const std::string &name, const char *status, const char *capacity)
{
    return Supply(name, {{"type", "Battery\n"}, {"status", status}, {"capacity", capacity}});
}

struct Expected {
    // One charger reading 1 or 2 is enough for online. Offline needs every charger to read 0. With
    // no charger, or one that can't be read, the batteries decide: one that discharges means
    // offline, even beside another that is full or idle; otherwise Charging, Full or Not charging
    // means online, and a missing or Unknown status leaves it unknown.
    BYTE acLine;
    // Taken from the percentage when there is one, so 90 percent is high though capacity_level
    // says Low. Without one, capacity_level decides, and several batteries must agree on the flag:
    // Full and High both mean kHigh and agree, High and Low give kUnknownFlag.
    BYTE flag;
    // A single battery's capacity is used if valid; otherwise energy_now over energy_full,
    // rounded: 2 of 3 gives 67. Several batteries are summed first, so 10 of 10 and 0 of 30 give
    // 10 / 40 = 25, not the mean of 50. Charge is used when a battery lacks an energy figure: (1 +
    // 3) / (4 + 4) gives 50. Last comes the mean capacity: (40 + 71) / 2 = 55.5 gives 56. One
    // unreadable battery leaves the whole unknown.
    BYTE percent;
    // In seconds, and known only for a single battery while off the charger, so most cases leave
    // it out. 4294967294 is the largest value that passes through; 4294967295 is the number that
    // means unknown.
    DWORD lifeTime = kNoTime;
};

struct Case {
    // Also ends the test's name in gtest, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    // Paths are relative to the supply folder itself, because the tree's root is what the reader
    // is given.
    Nodes nodes;
    Expected expected;
};

// gtest finds this through the argument's namespace, so it has to stay beside Case. Without it a
// failure would print the struct's raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }


// Checks every field of the status, those that are the same in each case included. The checks are
// EXPECT, not ASSERT, so one wrong field doesn't hide the others.
void ExpectStatus(const SYSTEM_POWER_STATUS_EX &status, const Expected &expected)
{
    EXPECT_EQ(status.ACLineStatus, expected.acLine);
    EXPECT_EQ(status.BatteryFlag, expected.flag);
    EXPECT_EQ(status.BatteryLifePercent, expected.percent);
    EXPECT_EQ(status.BatteryLifeTime, expected.lifeTime);
    // Nothing here can tell a full-charge duration or a backup battery.
    EXPECT_EQ(status.BatteryFullLifeTime, kNoTime);
    // Unknown, not BATTERY_FLAG_NO_BATTERY: the reader must not claim that there is no backup
    // battery.
    EXPECT_EQ(status.BackupBatteryFlag, BATTERY_FLAG_UNKNOWN);
    EXPECT_EQ(status.BackupBatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
    EXPECT_EQ(status.BackupBatteryLifeTime, kNoTime);
    EXPECT_EQ(status.BackupBatteryFullLifeTime, kNoTime);
    // Callers that fill the status with 0x5A beforehand make this show whether the reader clears
    // the reserved bytes or leaves them alone.
    EXPECT_EQ(status.Reserved1, 0);
    EXPECT_EQ(status.Reserved2, 0);
    EXPECT_EQ(status.Reserved3, 0);
}

// A folder that isn't there gives kUnknownFlag, where an empty one gives kNone: not being able to
// look is kept apart from looking and finding no battery.
TEST(PowerSupplyFolderMissing, EverythingUnknown)
{
    // The root is freshly made and empty, so the name below it is sure not to exist.
    SupplyTree tree;
    ExpectStatus(ReadFresh(tree.Root() + "/no-such-folder"), {AC_LINE_UNKNOWN, kUnknownFlag, kNoPercent});
}

TEST(PowerSupplyFolderMissing, AFileInPlaceOfTheFolderIsUnknown)
{
    // The path exists and its text would even be a valid type, but it can't be listed as a folder.
    SupplyTree tree(Nodes{{"power_supply", "Mains\n"}});
    ExpectStatus(ReadFresh(tree.Root() + "/power_supply"), {AC_LINE_UNKNOWN, kUnknownFlag, kNoPercent});
}

TEST(PowerSupplyFolderMissing, NullFolderIsUnknown)
{
    SYSTEM_POWER_STATUS_EX status;
    // Called directly, since ReadFresh takes a std::string, which can't be made from a null
    // pointer.
    platform::ReadPowerSupplies(nullptr, status);
    ExpectStatus(status, {AC_LINE_UNKNOWN, kUnknownFlag, kNoPercent});
}

// The supply folders of one machine each, and what they read as.
std::vector<Case> Cases()
{
    // A supply is known by its type file, not by its folder's name: BAT0 without a type is
    // ignored. The type must match whole once surrounding space is trimmed, so Mainsx is no
    // charger. Links to folders are followed, while plain files, dangling links and names starting
    // with a dot are skipped. In LinkedSupplyCounts the devices folder is itself an entry without
    // a type, so the battery counts once, through its link. A battery with scope Device or present
    // 0 is left out; a missing scope or present file counts it in.
    return {
        {"EmptyFolder", {}, {AC_LINE_UNKNOWN, kNone, kNoPercent}},
        {"MainsOnlineNoBattery", Mains("1\n"), {AC_LINE_ONLINE, kNone, kNoPercent}},
        {"MainsOnlineProgrammable", Mains("2\n"), {AC_LINE_ONLINE, kNone, kNoPercent}},
        {"MainsOfflineNoBattery", Mains("0\n"), {AC_LINE_OFFLINE, kNone, kNoPercent}},
        {"MainsOfflineBatteryDischarging", Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "57\n")}),
         {AC_LINE_OFFLINE, 0, 57}},
        {"MainsOnlineBatteryCharging", Join({Mains("1\n"), Battery("BAT0", "Charging\n", "20\n")}),
         {AC_LINE_ONLINE, kLow | kCharging, 20}},
        // The charger entries win over a battery that disagrees with them.
        {"MainsOfflineBatteryCharging", Join({Mains("0\n"), Battery("BAT0", "Charging\n", "50\n")}),
         {AC_LINE_OFFLINE, kCharging, 50}},
        {"BatteryOnlyDischarging", Battery("BAT0", "Discharging\n", "80\n"), {AC_LINE_OFFLINE, kHigh, 80}},
        {"BatteryOnlyCharging", Battery("BAT0", "Charging\n", "20\n"), {AC_LINE_ONLINE, kLow | kCharging, 20}},
        {"BatteryOnlyFull", Battery("BAT0", "Full\n", "100\n"), {AC_LINE_ONLINE, kHigh, 100}},
        {"BatteryOnlyNotCharging", Battery("BAT0", "Not charging\n", "60\n"), {AC_LINE_ONLINE, 0, 60}},
        {"BatteryOnlyStatusUnknown", Battery("BAT0", "Unknown\n", "60\n"), {AC_LINE_UNKNOWN, 0, 60}},
        {"BatteryOnlyStatusMissing", Supply("BAT0", {{"type", "Battery\n"}, {"capacity", "60\n"}}),
         {AC_LINE_UNKNOWN, 0, 60}},
        {"UsbOnlineMainsOffline",
         Join({Mains("0\n"), Supply("usb", {{"type", "USB\n"}, {"online", "1\n"}}),
               Battery("BAT0", "Charging\n", "40\n")}),
         {AC_LINE_ONLINE, kCharging, 40}},
        {"UsbOnlineProgrammable", Supply("usb", {{"type", "USB\n"}, {"online", "2\n"}}),
         {AC_LINE_ONLINE, kNone, kNoPercent}},
        {"OlderUsbTypeOnline", Supply("usb", {{"type", "USB_PD\n"}, {"online", "1\n"}}),
         {AC_LINE_ONLINE, kNone, kNoPercent}},
        {"WirelessOnline", Supply("pad", {{"type", "Wireless\n"}, {"online", "1\n"}}),
         {AC_LINE_ONLINE, kNone, kNoPercent}},
        {"AllChargersOffline",
         Join({Mains("0\n"), Supply("usb", {{"type", "USB\n"}, {"online", "0\n"}}),
               Battery("BAT0", "Unknown\n", "70\n")}),
         {AC_LINE_OFFLINE, kHigh, 70}},
        // A charger that can't be read leaves the question to the battery.
        {"ChargerGarbledBatteryDischarging",
         Join({Mains("3\n"), Supply("usb", {{"type", "USB\n"}, {"online", "0\n"}}),
               Battery("BAT0", "Discharging\n", "45\n")}),
         {AC_LINE_OFFLINE, 0, 45}},
        {"ChargerOnlineMissingNoBattery", Supply("AC", {{"type", "Mains\n"}}), {AC_LINE_UNKNOWN, kNone, kNoPercent}},
        // A tablet's own adapter says nothing about this machine's.
        {"DeviceScopeChargerIgnored",
         Join({Supply("wacom_ac", {{"type", "Mains\n"}, {"scope", "Device\n"}, {"online", "1\n"}}),
               Battery("BAT0", "Discharging\n", "30\n")}),
         {AC_LINE_OFFLINE, kLow, 30}},
        {"UpsIgnored", Supply("ups", {{"type", "UPS\n"}, {"online", "1\n"}, {"capacity", "90\n"}}),
         {AC_LINE_UNKNOWN, kNone, kNoPercent}},
        {"TypeMissingIgnored", Supply("BAT0", {{"status", "Discharging\n"}, {"capacity", "90\n"}}),
         {AC_LINE_UNKNOWN, kNone, kNoPercent}},

        // Which batteries count.
        {"DeviceScopeBatteryExcluded",
         Join({Supply("hid-mouse", {{"type", "Battery\n"}, {"scope", "Device\n"}, {"status", "Discharging\n"},
                                    {"capacity", "10\n"}}),
               Battery("BAT0", "Charging\n", "80\n")}),
         {AC_LINE_ONLINE, kHigh | kCharging, 80}},
        {"OnlyADeviceBattery",
         Supply("hid-mouse", {{"type", "Battery\n"}, {"scope", "Device\n"}, {"status", "Discharging\n"},
                              {"capacity", "10\n"}}),
         {AC_LINE_UNKNOWN, kNone, kNoPercent}},
        {"SystemScopeBatteryCounts",
         Supply("BAT0", {{"type", "Battery\n"}, {"scope", "System\n"}, {"status", "Discharging\n"}, {"capacity", "50\n"}}),
         {AC_LINE_OFFLINE, 0, 50}},
        {"AbsentBatteryExcluded",
         Join({Battery("BAT0", "Discharging\n", "90\n"),
               Supply("BAT1", {{"type", "Battery\n"}, {"present", "0\n"}, {"status", "Unknown\n"},
                               {"capacity", "0\n"}, {"energy_now", "0\n"}, {"energy_full", "50000000\n"}})}),
         {AC_LINE_OFFLINE, kHigh, 90}},
        {"OnlyAnAbsentBattery",
         Join({Mains("1\n"), Supply("BAT0", {{"type", "Battery\n"}, {"present", "0\n"}, {"capacity", "50\n"}})}),
         {AC_LINE_ONLINE, kNone, kNoPercent}},
        {"PresentOneCounts",
         Supply("BAT0", {{"type", "Battery\n"}, {"present", "1\n"}, {"status", "Discharging\n"}, {"capacity", "50\n"}}),
         {AC_LINE_OFFLINE, 0, 50}},

        // Several batteries: energy, else charge, else the mean capacity.
        {"TwoBatteriesByEnergy",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "10\n"},
                               {"energy_now", "20000000\n"}, {"energy_full", "50000000\n"}}),
               Supply("BAT1", {{"type", "Battery\n"}, {"status", "Unknown\n"}, {"capacity", "10\n"},
                               {"energy_now", "45000000\n"}, {"energy_full", "50000000\n"}})}),
         {AC_LINE_OFFLINE, 0, 65}},
        {"TwoBatteriesByEnergyUnequalSizes",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"energy_now", "10000000\n"}, {"energy_full", "10000000\n"},
                               {"capacity", "100\n"}}),
               Supply("BAT1", {{"type", "Battery\n"}, {"energy_now", "0\n"}, {"energy_full", "30000000\n"},
                               {"capacity", "0\n"}})}),
         {AC_LINE_UNKNOWN, kLow, 25}},
        {"TwoBatteriesByCharge",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"capacity", "90\n"}, {"energy_now", "1000\n"},
                               {"charge_now", "1000000\n"}, {"charge_full", "4000000\n"}}),
               Supply("BAT1", {{"type", "Battery\n"}, {"capacity", "90\n"},
                               {"charge_now", "3000000\n"}, {"charge_full", "4000000\n"}})}),
         {AC_LINE_UNKNOWN, 0, 50}},
        {"TwoBatteriesByMeanCapacity",
         Join({Battery("BAT0", "Discharging\n", "40\n"), Battery("BAT1", "Unknown\n", "71\n")}),
         {AC_LINE_OFFLINE, 0, 56}},
        {"TwoBatteriesOneUnreadable",
         Join({Battery("BAT0", "Discharging\n", "40\n"), Battery("BAT1", "Unknown\n", "abc\n")}),
         {AC_LINE_OFFLINE, kUnknownFlag, kNoPercent}},
        {"TwoBatteriesEmptyFullCharge",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"energy_now", "0\n"}, {"energy_full", "0\n"}, {"capacity", "20\n"}}),
               Supply("BAT1", {{"type", "Battery\n"}, {"energy_now", "0\n"}, {"energy_full", "0\n"}, {"capacity", "30\n"}})}),
         {AC_LINE_UNKNOWN, kLow, 25}},
        {"TwoBatteriesOneCharging",
         Join({Battery("BAT0", "Charging\n", "40\n"), Battery("BAT1", "Full\n", "100\n")}),
         {AC_LINE_ONLINE, kHigh | kCharging, 70}},
        // Running on one battery while the other idles: not on the charger.
        {"TwoBatteriesOneDischarging",
         Join({Battery("BAT0", "Discharging\n", "40\n"), Battery("BAT1", "Not charging\n", "100\n")}),
         {AC_LINE_OFFLINE, kHigh, 70}},

        // A single battery without a usable capacity.
        {"SingleBatteryCapacityGarbledUsesEnergy",
         Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "250\n"},
                         {"energy_now", "2\n"}, {"energy_full", "3\n"}}),
         {AC_LINE_OFFLINE, kHigh, 67}},
        {"EnergyAboveFullReadsFull",
         Supply("BAT0", {{"type", "Battery\n"}, {"energy_now", "51000000\n"}, {"energy_full", "50000000\n"}}),
         {AC_LINE_UNKNOWN, kHigh, 100}},
        {"NothingToTell", Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}}),
         {AC_LINE_OFFLINE, kUnknownFlag, kNoPercent}},
        {"NothingToTellWhileCharging", Supply("BAT0", {{"type", "Battery\n"}, {"status", "Charging\n"}}),
         {AC_LINE_ONLINE, kUnknownFlag, kNoPercent}},
        {"CapacityLevelOnly",
         Supply("BAT0", {{"type", "Battery\n"}, {"status", "Charging\n"}, {"capacity_level", "Low\n"}}),
         {AC_LINE_ONLINE, kLow | kCharging, kNoPercent}},
        {"CapacityLevelCritical", Supply("BAT0", {{"type", "Battery\n"}, {"capacity_level", "Critical\n"}}),
         {AC_LINE_UNKNOWN, kCritical, kNoPercent}},
        {"CapacityLevelUnknown", Supply("BAT0", {{"type", "Battery\n"}, {"capacity_level", "Unknown\n"}}),
         {AC_LINE_UNKNOWN, kUnknownFlag, kNoPercent}},
        // The percentage decides the flags whenever it is known.
        {"PercentBeatsCapacityLevel",
         Supply("BAT0", {{"type", "Battery\n"}, {"capacity", "90\n"}, {"capacity_level", "Low\n"}}),
         {AC_LINE_UNKNOWN, kHigh, 90}},
        {"CapacityLevelsDisagree",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"capacity_level", "High\n"}}),
               Supply("BAT1", {{"type", "Battery\n"}, {"capacity_level", "Low\n"}})}),
         {AC_LINE_UNKNOWN, kUnknownFlag, kNoPercent}},
        {"CapacityLevelsAgree",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"capacity_level", "Full\n"}}),
               Supply("BAT1", {{"type", "Battery\n"}, {"capacity_level", "High\n"}})}),
         {AC_LINE_UNKNOWN, kHigh, kNoPercent}},

        // The time left.
        {"TimeToEmptyOnBattery",
         Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "50\n"},
                         {"time_to_empty_now", "5400\n"}}),
         {AC_LINE_OFFLINE, 0, 50, 5400}},
        {"TimeToEmptyOnCharger",
         Join({Mains("1\n"), Supply("BAT0", {{"type", "Battery\n"}, {"status", "Charging\n"}, {"capacity", "50\n"},
                                             {"time_to_empty_now", "5400\n"}})}),
         {AC_LINE_ONLINE, kCharging, 50}},
        {"TimeToEmptyGarbled",
         Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "50\n"},
                         {"time_to_empty_now", "-1\n"}}),
         {AC_LINE_OFFLINE, 0, 50}},
        {"TimeToEmptyTooLarge",
         Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "50\n"},
                         {"time_to_empty_now", "4294967295\n"}}),
         {AC_LINE_OFFLINE, 0, 50}},
        {"TimeToEmptyLargest",
         Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "50\n"},
                         {"time_to_empty_now", "4294967294\n"}}),
         {AC_LINE_OFFLINE, 0, 50, 4294967294u}},
        {"TimeToEmptyOfTwoBatteriesUnknown",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "50\n"},
                               {"time_to_empty_now", "5400\n"}}),
               Supply("BAT1", {{"type", "Battery\n"}, {"status", "Unknown\n"}, {"capacity", "50\n"},
                               {"time_to_empty_now", "5400\n"}})}),
         {AC_LINE_OFFLINE, 0, 50}},

        // What sits in the folder besides supplies.
        {"LinkedSupplyCounts",
         Join({Battery("devices/BAT0", "Discharging\n", "75\n"), {{"BAT0", "devices/BAT0", NodeKind::Link}}}),
         {AC_LINE_OFFLINE, kHigh, 75}},
        {"FilesAndDanglingLinksSkipped",
         {{"BAT0", "Battery\n"}, {"BAT1", "nowhere", NodeKind::Link}, {"BAT2", "BAT0", NodeKind::Link}},
         {AC_LINE_UNKNOWN, kNone, kNoPercent}},
        {"HiddenEntriesSkipped", Battery(".BAT0", "Discharging\n", "75\n"), {AC_LINE_UNKNOWN, kNone, kNoPercent}},
        {"AttributeThatIsAFolder",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}}),
               {{"BAT0/capacity", "", NodeKind::Folder}}}),
         {AC_LINE_OFFLINE, kUnknownFlag, kNoPercent}},
        {"AttributeLinkedElsewhere",
         Join({Supply("BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}}), {{"level", "42\n"}},
               {{"BAT0/capacity", "../level", NodeKind::Link}}}),
         {AC_LINE_OFFLINE, 0, 42}},
        {"TypeWithoutNewline", Supply("AC", {{"type", "Mains"}, {"online", "1"}}), {AC_LINE_ONLINE, kNone, kNoPercent}},
        {"TypeWithOtherText", Supply("AC", {{"type", "Mainsx\n"}, {"online", "1\n"}}),
         {AC_LINE_UNKNOWN, kNone, kNoPercent}},
        {"StatusWithSurroundingSpace", Battery("BAT0", "  Discharging \r\n", "50\n"), {AC_LINE_OFFLINE, 0, 50}},
    };
}

// Both tests below run over the same table, so a new case is checked through the one-off read and
// through the kept reader alike.
class PowerSupplies : public testing::TestWithParam<Case> {};

TEST_P(PowerSupplies, Reads)
{
    // Written anew for each test and removed when the test ends, so cases can't see each other's
    // files.
    SupplyTree tree(GetParam().nodes);
    ExpectStatus(ReadFresh(tree.Root()), GetParam().expected);
}

// A reader, reading on its thread and going on from one reading to the
// next, tells the same the first time and the times after.
TEST_P(PowerSupplies, ReaderReadsTheSame)
{
    SupplyTree tree(GetParam().nodes);
    // Declared after the tree, so it is destroyed first, while its folder still exists.
    platform::PowerSupplyReader reader(tree.Root().c_str());
    // The first pass starts with nothing read before; the later two go on from what the reader
    // holds by then and must give the same answer on unchanged files.
    for (int time = 0; time < 3; ++time) {
        // Names the pass in a failure message, which tells a wrong first reading from a wrong
        // later one.
        SCOPED_TRACE(time);
        SYSTEM_POWER_STATUS_EX status;
        // Filled again in every pass, so that a field the reader leaves unset can't pass by still
        // holding the previous answer.
        memset(&status, 0x5A, sizeof status);
        reader.Read(status);
        ExpectStatus(status, GetParam().expected);
    }
}

// The last argument puts the case's own name in the test's name in place of its index, so a single
// machine can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Machines, PowerSupplies, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// One battery's capacity file as written, and the percentage and flags it
// gives; anything but a plain number from 0 to 100 can't be told.
struct CapacityCase {
    // Ends at its first NUL, so a file with a NUL inside can't be put in this table;
    // NulInsideIsRejected covers that.
    const char *text;
    BYTE percent;
    // Never includes kCharging, because the test gives every one of these batteries the status
    // Discharging.
    BYTE flag;
};

// The text with its control characters spelled out.
void PrintTo(const CapacityCase &c, std::ostream *os)
{
    *os << '"';
    for (const char *p = c.text; *p; ++p) {
        // Spelled out so that the message stays on one line and a text with a newline can be told
        // from the same text without it.
        if (*p == '\n')
            *os << "\\n";
        else if (*p == '\r')
            *os << "\\r";
        else if (*p == '\t')
            *os << "\\t";
        else
            *os << *p;
    }
    *os << '"';
}

class CapacityValue : public testing::TestWithParam<CapacityCase> {};

TEST_P(CapacityValue, Reads)
{
    // There is no charger entry, so the line state comes from the battery's status alone.
    SupplyTree tree(Battery("BAT0", "Discharging\n", GetParam().text));
    SYSTEM_POWER_STATUS_EX status = ReadFresh(tree.Root());
    EXPECT_EQ(status.BatteryLifePercent, GetParam().percent);
    EXPECT_EQ(status.BatteryFlag, GetParam().flag);
    // A capacity that can't be read must not spoil the rest: the status file still says that the
    // battery runs down.
    EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
}

// The pairs 4 and 5, 32 and 33, 66 and 67, 100 and 101 sit on either side of each limit. Space
// around the number is dropped, leading newlines too, but not space inside it; signs are refused
// even where the number would fit. 042 is decimal 42, not octal 34. 255 is the very byte that
// means unknown. 18446744073709551616 is 2 to the 64th, which would wrap to 0 in 64 bits and pass
// for an empty battery. The tests go by index, since such texts can't be test names.
INSTANTIATE_TEST_SUITE_P(
    Texts, CapacityValue,
    testing::Values(CapacityCase{"42\n", 42, 0}, CapacityCase{"42", 42, 0}, CapacityCase{"  42  \n", 42, 0},
                    CapacityCase{"\t42\r\n", 42, 0}, CapacityCase{"042\n", 42, 0}, CapacityCase{"0\n", 0, kCritical},
                    CapacityCase{"4\n", 4, kCritical}, CapacityCase{"5\n", 5, kLow}, CapacityCase{"32\n", 32, kLow},
                    CapacityCase{"33\n", 33, 0}, CapacityCase{"66\n", 66, 0}, CapacityCase{"67\n", 67, kHigh},
                    CapacityCase{"100\n", 100, kHigh}, CapacityCase{"101\n", kNoPercent, kUnknownFlag},
                    CapacityCase{"255\n", kNoPercent, kUnknownFlag}, CapacityCase{"-5\n", kNoPercent, kUnknownFlag},
                    CapacityCase{"+5\n", kNoPercent, kUnknownFlag}, CapacityCase{"abc\n", kNoPercent, kUnknownFlag},
                    CapacityCase{"12abc\n", kNoPercent, kUnknownFlag}, CapacityCase{"4 2\n", kNoPercent, kUnknownFlag},
                    CapacityCase{"4.5\n", kNoPercent, kUnknownFlag}, CapacityCase{"", kNoPercent, kUnknownFlag},
                    CapacityCase{"\n", kNoPercent, kUnknownFlag}, CapacityCase{"\n\n42\n", 42, 0},
                    CapacityCase{"18446744073709551616\n", kNoPercent, kUnknownFlag},
                    CapacityCase{"99999999999999999999999999\n", kNoPercent, kUnknownFlag}));

// The file is 204 bytes long with its only wrong character next to last. A reader that cut it
// short and trimmed the spaces would be left with a valid 50, so it has to notice that the value
// goes on.
TEST(PowerSupplyValues, LongerThanAnyValueIsRejected)
{
    // Cut to any length that fits a value, this would read as 50.
    std::string padded = "50" + std::string(200, ' ') + "x\n";
    SupplyTree tree(Battery("BAT0", "Discharging\n", padded.c_str()));
    EXPECT_EQ(ReadFresh(tree.Root()).BatteryLifePercent, kNoPercent);
}

// A reader that took the bytes as a C string would stop at the NUL and report 4 percent.
TEST(PowerSupplyValues, NulInsideIsRejected)
{
    SupplyTree tree(Supply("BAT0", {{"type", "Battery\n"}}));
    // Added as a Node because Supply takes C strings and would lose what follows the NUL; for the
    // same reason the length, 4, is given. The literal is in two pieces because \0 followed
    // directly by 2 would be read as one octal escape.
    tree.Add(Node{"BAT0/capacity", std::string("4\0" "2\n", 4)});
    EXPECT_EQ(ReadFresh(tree.Root()).BatteryLifePercent, kNoPercent);
}

// A battery pulled between two reads leaves nothing behind to read, and the
// next read says so; putting it back is seen at once.
TEST(PowerSupplyChanges, BatteryRemovedAndReturned)
{
    // The mains entry stays throughout, so the line state is known at every step and only the
    // battery's part changes until the end.
    SupplyTree tree(Join({Mains("0\n"), Battery("BAT0", "Discharging\n", "57\n")}));
    ExpectStatus(ReadFresh(tree.Root()), {AC_LINE_OFFLINE, 0, 57});

    // The folder and its type file remain, so the battery still counts but its level can't be
    // told: kUnknownFlag, not kNone.
    tree.Remove("BAT0/capacity");
    ExpectStatus(ReadFresh(tree.Root()), {AC_LINE_OFFLINE, kUnknownFlag, kNoPercent});

    // Now nothing counts as a battery, and the very next read says so. The one-off read doesn't
    // hold on to the last level for a while, as PowerSupplyReader does for a battery that has just
    // gone.
    tree.Remove("BAT0");
    ExpectStatus(ReadFresh(tree.Root()), {AC_LINE_OFFLINE, kNone, kNoPercent});

    tree.Add(Battery("BAT0", "Charging\n", "58\n"));
    // Rewrites the online file of the AC folder that is already there, so the charger changes from
    // 0 to 1 without being removed.
    tree.Add(Mains("1\n"));
    // Charging at 58 percent lies between the low and high limits, so kCharging is the only flag.
    ExpectStatus(ReadFresh(tree.Root()), {AC_LINE_ONLINE, kCharging, 58});
}

} // namespace
