// The report the refresh writes into a real edit control of the platform,
// for readings fed through a host of the test's own.
#include <gtest/gtest.h>

#include "case_name.h"

#include "coredll/tests/test_host.h"
#include "text/utf.h"
#include "estimate.h"
#include "power_status.h"
#include "report.h"

namespace {

// Default handling is enough here: the parent only has to own the edit control.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Begins with a line break because the expected reports end in a lone space just before it, which
// makes the line between figures and note a single space.
const std::string kNote =
    "\r\n this is an estimate on how\r\n long your battery will last\r\n in your smartphone \r\n "
    "Cellora 0.8, free to share";

// A refresh at a given minute with a given reading.
struct Refresh {
    int32_t minute;
    BYTE acLine;
    // As the host reports it; the statistics work on a level 3 points lower, so 90 is folded in as
    // 87.
    BYTE percent;
};

struct ReportCase {
    const char *name;
    // Run in order on one set of statistics, so earlier entries shape the last report.
    std::vector<Refresh> refreshes;
    std::string report; // the view's text after the last refresh
};

void PrintTo(const ReportCase &c, std::ostream *os) { *os << c.name; }

// The view handle and the statistics are globals the refresh works on, so each test sets them up
// afresh and drops the window and host afterwards.
class ReportTest : public testing::TestWithParam<ReportCase> {
protected:
    TestHost power;
    HWND hwndMain = nullptr;

    void SetUp() override
    {
        platform::SetHost(&power);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"report_test";
        RegisterClassW(&wc);
        hwndMain = CreateWindowExW(0, u"report_test", u"", 0, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
        g_hwndReport = CreateWindowExW(0, u"edit", nullptr,
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                                       0, 0, 40, 18, hwndMain, (HMENU)101, nullptr, nullptr);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(g_hwndReport, nullptr);
        g_stats = {0, 0, 0, LOW_LEVEL_START, 0};
    }

    void TearDown() override
    {
        // Destroying the parent takes the edit control with it, so the global handle is cleared
        // next. The host goes last, before the fixture that holds it is gone.
        DestroyWindow(hwndMain);
        g_hwndReport = nullptr;
        platform::SetHost(nullptr);
    }

    void RefreshAt(const Refresh &r)
    {
        // Set by hand in place of timer ticks, and before the refresh, which stamps a new lowest
        // level with this minute.
        g_stats.minutesRunning = r.minute;
        power.power = platform::PowerStatus(r.acLine, r.percent);
        RefreshReport();
    }

    std::string ViewText()
    {
        WCHAR text[1024];
        int length = GetWindowTextW(g_hwndReport, text, 1024);
        // A report too long for the buffer would come back cut short; comparing lengths shows that
        // up.
        EXPECT_EQ(length, GetWindowTextLengthW(g_hwndReport));
        return platform::ToUtf8(std::u16string(text, length));
    }
};

TEST_P(ReportTest, WritesTheWholeReport)
{
    for (const Refresh &r : GetParam().refreshes)
        RefreshAt(r);
    EXPECT_EQ(ViewText(), GetParam().report);
}

// Worked example: 88% gives level 85 and the highest level is 87, so 60 + 13 x 25 = 385 minutes
// used, 385 / 15 = 25 a point, and 25 x 84 - 60 + 50 = 2090 minutes, 34h:50m. At 2% the level is
// -1 while the highest stays at its initial 0, hence a start level of 3%.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTest,
    testing::Values(
        ReportCase{"worked example at minute 60",
                   {{0, 0, 90}, {50, 0, 88}, {60, 0, 88}},
                   " battery level : 88%\r\n start level : 90%\r\n time running: 1h:0m\r\n"
                   " time left: 34h:50m\r\n talk time left: 2h:33m\r\n " + kNote},
        ReportCase{"first report shows the current percentage as start",
                   {{0, 0, 90}},
                   " battery level : 90%\r\n start level : 90%\r\n time running: 0h:0m\r\n"
                   " time left: 35h:50m\r\n talk time left: 2h:36m\r\n " + kNote},
        ReportCase{"charging",
                   {{0, 1, 50}},
                   " charging  level : 50%\r\n start level : 50%\r\n time running: 0h:0m\r\n"
                   " time left: 18h:24m\r\n talk time left: 1h:24m\r\n " + kNote},
        ReportCase{"charger state unknown and 255%",
                   {{0, 255, 255}},
                   " level : 255%\r\n start level : 255%\r\n time running: 0h:0m\r\n"
                   " time left: 104h:35m\r\n talk time left: 7h:33m\r\n " + kNote},
        ReportCase{"backup power writes no status word",
                   {{0, 2, 90}},
                   " level : 90%\r\n start level : 90%\r\n time running: 0h:0m\r\n"
                   " time left: 35h:50m\r\n talk time left: 2h:36m\r\n " + kNote},
        ReportCase{"negative durations",
                   {{0, 0, 2}},
                   " battery level : 2%\r\n start level : 3%\r\n time running: 0h:0m\r\n"
                   " time left: 0h:-48m\r\n talk time left: 0h:-1m\r\n " + kNote},
        // Charging refreshes faster than minutes pass: used goes negative.
        ReportCase{"negative hours and minutes",
                   std::vector<Refresh>(115, {1, 1, 102}),
                   " charging  level : 102%\r\n start level : 102%\r\n time running: 0h:1m\r\n"
                   " time left: -145h:-22m\r\n talk time left: 2h:58m\r\n " + kNote},
        ReportCase{"103% keeps the last report",
                   {{0, 0, 90}, {1, 1, 103}},
                   " battery level : 90%\r\n start level : 90%\r\n time running: 0h:0m\r\n"
                   " time left: 35h:50m\r\n talk time left: 2h:36m\r\n " + kNote},
        ReportCase{"103% before any report leaves the view empty", {{0, 0, 103}}, ""}),
    CaseName());

TEST_F(ReportTest, AtFullLevelChangesNoStatistic)
{
    RefreshAt({0, 0, 90});
    UsageStats before = g_stats;
    // 103% less the margin is exactly FULL_LEVEL, where the estimate would divide by zero. The
    // charger is on so that a count made too early would show; the minute is not compared, since
    // RefreshAt sets it.
    RefreshAt({5, 1, 103});
    EXPECT_EQ(g_stats.chargeRefreshes, before.chargeRefreshes);
    EXPECT_EQ(g_stats.highLevel, before.highLevel);
    EXPECT_EQ(g_stats.lowLevel, before.lowLevel);
    EXPECT_EQ(g_stats.lowLevelMinute, before.lowLevelMinute);
}

TEST_F(ReportTest, RefreshWipesTypedText)
{
    RefreshAt({0, 0, 90});
    std::string report = ViewText();
    SendMessageW(g_hwndReport, WM_CHAR, u'x', 0);
    // Without proof that the character landed, the last comparison would pass for nothing.
    ASSERT_NE(ViewText(), report);
    RefreshAt({0, 0, 90});
    EXPECT_EQ(ViewText(), report);
}

TEST_F(ReportTest, WithoutViewStillFoldsTheReading)
{
    DestroyWindow(g_hwndReport);
    // Cleared so that the refresh sees no view rather than a destroyed window.
    g_hwndReport = nullptr;
    RefreshAt({0, 1, 60});
    EXPECT_EQ(g_stats.chargeRefreshes, 1);
    EXPECT_EQ(g_stats.highLevel, 57);
}

} // namespace
