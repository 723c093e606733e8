// The power-supply folder going wrong while the program runs: between two
// refreshes it goes missing, is emptied, garbled, made unreadable or
// replaced by a file, the battery is pulled and put back, reads a level no
// battery has, or stops answering.  Every refresh must still write the whole report: a
// battery read before keeps its last level through a bad reading and for a
// few minutes while it or the folder is away, the platform's unknown values
// stand where nothing can be told (no battery, one away longer, or the
// charger state), and the right values come back with the folder.
//
// Each step's report is checked against the one the same refresh writes
// when the platform reports the expected status outright.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battery/sysfs_power.h"
#include "report_view.h"
#include "supply_tree.h"

namespace {

using battery_test::Join;
using battery_test::Node;
using battery_test::NodeKind;
using battery_test::Nodes;
using battery_test::Supply;
using battery_test::SupplyTree;

// The folder the program reads, inside the test's own tree so that it can
// be removed or replaced as a whole.
constexpr const char *kFolder = "power_supply";

Nodes Adapter(const char *online)
{
    return Supply(std::string(kFolder) + "/AC", {{"type", "Mains\n"}, {"online", online}});
}

Nodes Battery(const char *status, const char *capacity)
{
    return Supply(std::string(kFolder) + "/BAT0",
                  {{"type", "Battery\n"}, {"present", "1\n"}, {"status", status}, {"capacity", capacity}});
}

// The power status read from a folder, as the terminal program reads it,
// at the minute the program has run to.
class FolderHost : public TestHost {
public:
    std::string folder;
    std::unique_ptr<platform::PowerSupplyReader> reader;
    FolderHost()
    {
        readPower = [this](SYSTEM_POWER_STATUS_EX &status) {
            reader->Read(status, uint64_t(g_stats.minutesRunning) * 60 * 1000);
        };
    }
};

// The host of the test running, for a step that waits on its reader.
FolderHost *g_folderHost = nullptr;

struct Step {
    const char *what;
    std::function<void(SupplyTree &)> change;
    BYTE acLine;         // what the platform should report after the change
    BYTE percent;
    const char *opening; // the report's first line
    int minutes = 1;     // after the step before
};

// Longer than a battery away keeps its level.
constexpr int kAwayTooLong = 6;

struct Timeline {
    const char *name;
    std::vector<Step> steps;
};

void PrintTo(const Timeline &t, std::ostream *os) { *os << t.name; }

void Healthy(SupplyTree &tree)
{
    tree.Remove(kFolder);
    tree.Add(Join({Adapter("0\n"), Battery("Discharging\n", "77\n")}));
}

void Missing(SupplyTree &tree) { tree.Remove(kFolder); }

void Emptied(SupplyTree &tree)
{
    tree.Remove(kFolder);
    tree.Add(Node{kFolder, "", NodeKind::Folder});
}

// Every value of the folder as it is garbled in place.
void Garbled(SupplyTree &tree)
{
    tree.Add(Join({Supply(std::string(kFolder) + "/AC", {{"type", "\xff\xfeMains"}, {"online", "yes"}}),
                   Supply(std::string(kFolder) + "/BAT0",
                          {{"type", "Battery\n"}, {"status", "\x01\x02"}, {"capacity", "7x7\n"},
                           {"present", "maybe"}})}));
}

void ReplacedByFile(SupplyTree &tree)
{
    tree.Remove(kFolder);
    tree.Add(Node{kFolder, "not a folder\n"});
}

// Attributes that exist but can't be read: folders where the files should
// be (a read fails even for root).
void Unreadable(SupplyTree &tree)
{
    for (const char *attribute : {"/BAT0/capacity", "/AC/online"}) {
        tree.Remove(std::string(kFolder) + attribute);
        tree.Add(Node{std::string(kFolder) + attribute, "", NodeKind::Folder});
    }
}

// The capacity a pipe nobody opens to write: a reading waits on it for
// good, as on a controller that stopped answering.
std::string Capacity(SupplyTree &tree) { return tree.Root() + "/" + kFolder + "/BAT0/capacity"; }

void Hangs(SupplyTree &tree)
{
    tree.Remove(std::string(kFolder) + "/BAT0/capacity");
    ASSERT_EQ(mkfifo(Capacity(tree).c_str(), 0600), 0);
}

// The pipe opened to write and closed, which lets the stuck reading end.
void Unstick(SupplyTree &tree)
{
    int fd = open(Capacity(tree).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
}

// The stuck reading let go, the folder as it was, and the reader's thread
// waited for until it answers again.
void Answers(SupplyTree &tree)
{
    Unstick(tree);
    Healthy(tree);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    SYSTEM_POWER_STATUS_EX status;
    do
        g_folderHost->reader->Read(status, uint64_t(g_stats.minutesRunning) * 60 * 1000);
    while (status.ACLineStatus == AC_LINE_UNKNOWN && std::chrono::steady_clock::now() < until);
}

void BatteryOut(SupplyTree &tree) { tree.Remove(std::string(kFolder) + "/BAT0"); }

std::function<void(SupplyTree &)> Level(const char *capacity)
{
    return [capacity](SupplyTree &tree) { tree.Add(Battery("Discharging\n", capacity)); };
}

// The battery says it isn't there.
void Absent(SupplyTree &tree) { tree.Add(Node{std::string(kFolder) + "/BAT0/present", "0\n"}); }

const Step kBack = {"back as it was", Healthy, AC_LINE_OFFLINE, 77, " battery level : 77%"};

class PowerFolderFaultTest : public testing::TestWithParam<Timeline> {
protected:
    SupplyTree tree;
    FolderHost folderHost;
    TestHost statusHost; // the power status given outright
    faults_test::ReportView view;

    void SetUp() override
    {
        folderHost.folder = tree.Root() + "/" + kFolder;
        folderHost.reader = std::make_unique<platform::PowerSupplyReader>(folderHost.folder.c_str());
        g_folderHost = &folderHost;
        platform::SetHost(&folderHost);
        view.Create();
    }

    void TearDown() override
    {
        Unstick(tree);
        view.Destroy();
        platform::SetHost(nullptr);
    }

    // The report the refresh writes for the status given outright, from the
    // same statistics.
    std::string ExpectedReport(const Step &step, const UsageStats &before, UsageStats &after)
    {
        UsageStats kept = g_stats;
        g_stats = before;
        statusHost.power = platform::PowerStatus(step.acLine, step.percent);
        platform::SetHost(&statusHost);
        RefreshReport();
        platform::SetHost(&folderHost);
        std::string report = faults_test::ReportView::Utf8Text();
        after = g_stats;
        g_stats = kept;
        return report;
    }
};

TEST_P(PowerFolderFaultTest, EveryRefreshWritesTheWholeReport)
{
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE(step.what);
        step.change(tree);
        g_stats.minutesRunning += step.minutes;
        UsageStats before = g_stats;
        RefreshReport();
        std::string report = faults_test::ReportView::Utf8Text();
        UsageStats folded = g_stats;

        UsageStats expectedStats;
        EXPECT_EQ(report, ExpectedReport(step, before, expectedStats));
        EXPECT_EQ(report.substr(0, report.find('\r')), step.opening);
        EXPECT_TRUE(report.ends_with("Cellora 0.8, free to share")) << report;
        EXPECT_EQ(folded.highLevel, expectedStats.highLevel);
        EXPECT_EQ(folded.lowLevel, expectedStats.lowLevel);
        EXPECT_EQ(folded.chargeRefreshes, expectedStats.chargeRefreshes);
        g_stats = folded;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timelines, PowerFolderFaultTest,
    testing::Values(
        // Away for a moment, the battery keeps its level; the charger state
        // can't be told.
        Timeline{"folder_goes_and_comes_back",
                 {{"healthy", Healthy, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"folder missing", Missing, AC_LINE_UNKNOWN, 77, " level : 77%"},
                  kBack,
                  {"folder emptied", Emptied, AC_LINE_UNKNOWN, 77, " level : 77%"},
                  kBack,
                  {"folder replaced by a file", ReplacedByFile, AC_LINE_UNKNOWN, 77, " level : 77%"},
                  kBack,
                  {"folder missing too long", Missing, AC_LINE_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN, " level : 255%",
                   kAwayTooLong},
                  kBack}},
        // The battery keeps its level; the charger state is what can be told.
        Timeline{"garbage_and_unreadable_attributes",
                 {{"healthy", Healthy, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"every value garbled", Garbled, AC_LINE_UNKNOWN, 77, " level : 77%"},
                  kBack,
                  // The adapter can't tell, the battery's status still can.
                  {"attributes unreadable", Unreadable, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  kBack}},
        Timeline{"capacity_flickers",
                 {{"healthy", Healthy, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"capacity empty", Level(""), AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"capacity 76", Level("76\n"), AC_LINE_OFFLINE, 76, " battery level : 76%"},
                  {"capacity garbage", Level("\x7f\n"), AC_LINE_OFFLINE, 76, " battery level : 76%"},
                  {"capacity 75", Level("75\n"), AC_LINE_OFFLINE, 75, " battery level : 75%"}}},
        Timeline{"battery_pulled_and_put_back",
                 {{"healthy", Healthy, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  // The adapter still says it is unplugged.
                  {"battery removed", BatteryOut, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"put back, charged elsewhere", Level("64\n"), AC_LINE_OFFLINE, 64, " battery level : 64%"},
                  {"says it isn't there", Absent, AC_LINE_OFFLINE, 64, " battery level : 64%"},
                  {"on the charger",
                   [](SupplyTree &tree) {
                       tree.Add(Join({Adapter("1\n"), Battery("Charging\n", "65\n")}));
                   },
                   AC_LINE_ONLINE, 65, " charging  level : 65%"},
                  {"removed too long", BatteryOut, AC_LINE_ONLINE, BATTERY_PERCENTAGE_UNKNOWN,
                   " charging  level : 255%", kAwayTooLong}}},
        // Out of range for a moment: the last good level stands.
        Timeline{"levels_no_battery_has",
                 {{"healthy", Healthy, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"capacity 150", Level("150\n"), AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"capacity -5", Level("-5\n"), AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"capacity 100", Level("100\n"), AC_LINE_OFFLINE, 100, " battery level : 100%"},
                  {"capacity past 64 bits", Level("184467440737095516170\n"), AC_LINE_OFFLINE, 100,
                   " battery level : 100%"},
                  kBack}},
        Timeline{"starts_with_nothing_to_read",
                 {{"folder missing", Missing, AC_LINE_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN, " level : 255%"},
                  {"folder emptied", Emptied, AC_LINE_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN, " level : 255%"},
                  kBack}},
        // A reading that never comes back counts as one that found nothing,
        // and the refreshes go on.
        Timeline{"reading_hangs",
                 {{"healthy", Healthy, AC_LINE_OFFLINE, 77, " battery level : 77%"},
                  {"capacity hangs", Hangs, AC_LINE_UNKNOWN, 77, " level : 77%"},
                  {"still stuck", [](SupplyTree &) {}, AC_LINE_UNKNOWN, 77, " level : 77%"},
                  {"stuck too long", [](SupplyTree &) {}, AC_LINE_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN,
                   " level : 255%", kAwayTooLong},
                  {"answers again", Answers, AC_LINE_OFFLINE, 77, " battery level : 77%"}}}),
    [](const testing::TestParamInfo<Timeline> &info) { return std::string(info.param.name); });

// A folder the program may not read: only meaningful when the test isn't
// root, whom the permission doesn't stop.
TEST_F(PowerFolderFaultTest, FolderWithoutReadPermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads the folder whatever its mode";
    Healthy(tree);
    ASSERT_EQ(chmod(folderHost.folder.c_str(), 0), 0);
    RefreshReport();
    std::string report = faults_test::ReportView::Utf8Text();
    chmod(folderHost.folder.c_str(), 0700);
    EXPECT_EQ(report.substr(0, report.find('\r')), " level : 255%");
    EXPECT_TRUE(report.ends_with("Cellora 0.8, free to share"));
    RefreshReport();
    report = faults_test::ReportView::Utf8Text();
    EXPECT_EQ(report.substr(0, report.find('\r')), " battery level : 77%");
}

} // namespace
