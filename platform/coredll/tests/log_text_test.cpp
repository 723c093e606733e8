// The report view's text as a log writes it: UTF-8, CR LF as LF, the last
// line ended and one empty line after.
#include <gtest/gtest.h>

#include <string>

#include "coredll/display.h"

namespace {

struct LogCase {
    const char16_t *view;
    const char *log;
};

class LogTextTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogTextTest, IsTheViewAsLines)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"log_text_test";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"log_text_test", u"", WS_VISIBLE, 0, 0, 40, 20, nullptr, nullptr,
                               nullptr, nullptr);
    HWND view = CreateWindowExW(0, u"edit", GetParam().view, WS_CHILD | ES_MULTILINE, 0, 0, 40, 20,
                                top, nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);

    EXPECT_EQ(platform::ViewTextForLog(view), GetParam().log);
    DestroyWindow(top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogTextTest,
    ::testing::Values(
        LogCase{u"", "\n"},
        LogCase{u" battery level : 88%\r\n start", " battery level : 88%\n start\n\n"},
        LogCase{u"ends ended\r\n", "ends ended\n\n"},
        LogCase{u"\r\n\r\n", "\n\n\n"},
        // A lone CR is text, also before a CR LF and at the very end.
        LogCase{u"a\rb\r\r\nc\r", "a\rb\r\nc\r\n\n"},
        // Two and three bytes among ASCII.
        LogCase{u"abcdefgh\u00e9ijklmnopq\u20ac", "abcdefgh\xc3\xa9ijklmnopq\xe2\x82\xac\n\n"},
        // CR LFs close together, a lone CR among them.
        LogCase{u"ab\r\ncd\r\nef\rgh\r\nijklmnop", "ab\ncd\nef\rgh\nijklmnop\n\n"},
        LogCase{u"x\U0001F50Bx", "x\xf0\x9f\x94\x8bx\n\n"},
        LogCase{u"abc\xd800" u"defg", "abc\xef\xbf\xbd" "defg\n\n"}));

} // namespace
