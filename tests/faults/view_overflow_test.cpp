// Far more typed or pasted into the report view than it holds: the text
// limit holds, the view stays usable, and the next refresh still writes the
// whole report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coredll/edit.h"
#include "seam/input.h"
#include "report_view.h"

namespace {

using faults_test::kTextLimit;
using faults_test::ReportView;

// Text far longer than the view takes, in a repeating pattern.
struct PasteCase {
    const char *name;
    std::u16string unit;
};

void PrintTo(const PasteCase &p, std::ostream *os) { *os << p.name; }

std::u16string Repeat(const std::u16string &unit, size_t units)
{
    std::u16string text;
    while (text.size() < units)
        text += unit;
    text.resize(units);
    return text;
}

class ViewOverflowTest : public testing::Test {
protected:
    TestHost power;
    ReportView view;
    std::u16string report;

    void SetUp() override
    {
        power.power = platform::PowerStatus(AC_LINE_OFFLINE, 77);
        platform::SetHost(&power);
        view.Create();
        RefreshReport();
        report = ReportView::Text();
        ASSERT_FALSE(report.empty());
    }

    void TearDown() override
    {
        view.Destroy();
        platform::SetHost(nullptr);
    }

    static int Length() { return GetWindowTextLengthW(g_hwndReport); }

    static void PasteText(const std::u16string &text)
    {
        SendMessageW(g_hwndReport, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    }

    static void SelectAll() { SendMessageW(g_hwndReport, EM_SETSEL, 0, -1); }

    // The view can still be laid out for the display, the caret inside it.
    static void ExpectUsable()
    {
        platform::EditView layout;
        ASSERT_TRUE(platform::GetEditView(g_hwndReport, layout));
        EXPECT_EQ(layout.text.size(), size_t(Length()));
        EXPECT_LE(layout.selEnd, layout.text.size());
        EXPECT_FALSE(layout.lines.empty());
        EXPECT_LT(layout.caretLine, int(layout.lines.size()));
    }

    void ExpectRefreshWritesTheReport()
    {
        RefreshReport();
        EXPECT_EQ(ReportView::Text(), report);
    }
};

TEST_F(ViewOverflowTest, TypingPastTheLimitStopsAtIt)
{
    SendMessageW(g_hwndReport, EM_SETSEL, Length(), Length());
    int typed = kTextLimit - Length() + 500;
    for (int i = 0; i < typed; ++i)
        SendMessageW(g_hwndReport, WM_CHAR, u'a' + i % 26, 0);
    EXPECT_EQ(Length(), kTextLimit);
    std::u16string text = ReportView::Text();
    EXPECT_TRUE(text.starts_with(report));
    // What did go in is what was typed first, in order.
    EXPECT_EQ(text.substr(report.size(), 3), u"abc");
    ExpectUsable();

    // A key that makes room lets exactly one more in.
    SendMessageW(g_hwndReport, WM_CHAR, VK_BACK, 0);
    EXPECT_EQ(Length(), kTextLimit - 1);
    SendMessageW(g_hwndReport, WM_CHAR, u'!', 0);
    SendMessageW(g_hwndReport, WM_CHAR, u'?', 0);
    EXPECT_EQ(Length(), kTextLimit);
    EXPECT_EQ(ReportView::Text().back(), u'!');

    ExpectRefreshWritesTheReport();
}

TEST_F(ViewOverflowTest, AHugePasteTypedFillsTheViewThroughTheQueue)
{
    // As a host types a paste: every unit a WM_CHAR through the queue, which
    // keeps no more than a view can take, but all of that.
    SetFocus(g_hwndReport);
    SendMessageW(g_hwndReport, EM_SETSEL, Length(), Length());
    const std::u16string huge = Repeat(u"0123456789", size_t(1) << 20);
    platform::TypeText(huge);
    PostQuitMessage(0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ASSERT_EQ(Length(), kTextLimit);
    EXPECT_TRUE(ReportView::Text() == report + huge.substr(0, kTextLimit - report.size()))
        << "the report, then the paste's first units in order";
    ExpectUsable();
    ExpectRefreshWritesTheReport();
}

class ViewPasteTest : public ViewOverflowTest, public testing::WithParamInterface<PasteCase> {};

TEST_P(ViewPasteTest, PastingFarMoreIsCutToTheLimit)
{
    const std::u16string huge = Repeat(GetParam().unit, 4 * kTextLimit);

    // At the end, after the report: cut to the room left.
    SendMessageW(g_hwndReport, EM_SETSEL, Length(), Length());
    PasteText(huge);
    EXPECT_EQ(Length(), kTextLimit);
    EXPECT_EQ(ReportView::Text(), report + huge.substr(0, kTextLimit - report.size()));
    ExpectUsable();

    // Again, with no room left: nothing changes.
    PasteText(huge);
    EXPECT_EQ(Length(), kTextLimit);

    // Over everything: the first units of the paste, up to the limit.
    SelectAll();
    PasteText(huge);
    EXPECT_EQ(ReportView::Text(), huge.substr(0, kTextLimit));
    ExpectUsable();

    // The caret at the start, the text full: typing goes nowhere.
    SendMessageW(g_hwndReport, EM_SETSEL, 0, 0);
    SendMessageW(g_hwndReport, WM_CHAR, u'x', 0);
    EXPECT_EQ(Length(), kTextLimit);
    EXPECT_EQ(ReportView::Text().front(), huge.front());

    ExpectRefreshWritesTheReport();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ViewPasteTest,
    testing::Values(PasteCase{"one_long_line", u"0123456789"},
                    PasteCase{"many_short_lines", u"ab\r\n"},
                    PasteCase{"bare_line_feeds_and_returns", u"x\ny\r"},
                    PasteCase{"wide_text", u"\u00e9t\u00e9 \u65e5\u672c \U0001F50B "},
                    PasteCase{"controls_and_tabs", u"\t\x01\x7f\u200b\uffff"}),
    [](const testing::TestParamInfo<PasteCase> &info) { return std::string(info.param.name); });

} // namespace
