// The frame: what a display shows of the foreground window, worked out by
// the core, and its text as the log and the scripted handset write it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aygshell/aygshell.h"
#include "seam/frame.h"
#include "seam/input.h"
#include "text/utf.h"
#include "test_host.h"

namespace {

// The tests open a small window with an edit view inside it, change it through window messages,
// and compare the snapshot from platform::CurrentFrame, or the frame last given to the host, with
// literal values. Run empties the message queue where presenting matters. A message box blocks its
// caller, so those tests do their checks in the host's onWait hook, which then presses the key
// that ends the box. FrameTextTest reuses the same window to check the text form.
constexpr DWORD kViewStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;

class FrameTest : public testing::Test {
protected:
    // As a member it exists before SetUp makes the windows and outlives TearDown, which destroys
    // them.
    TestHost host;
    HWND top = nullptr;
    HWND view = nullptr;

    // Runs once for each suite, and FrameTextTest inherits it, so the class is registered under
    // the same name again. The result is deliberately not asserted.
    static void SetUpTestSuite()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"frame_test";
        RegisterClassW(&wc);
    }

    // A window of 12 x 6 (4 rows of client area) with a view filling it.
    void SetUp() override
    {
        top = CreateWindowExW(0, u"frame_test", u"Title", WS_VISIBLE, 0, 0, 12, 6, nullptr, nullptr, nullptr,
                              nullptr);
        ASSERT_NE(top, nullptr);
        RECT client;
        GetClientRect(top, &client);
        // Sized from the client area, not from the window, so the view is 12 wide and 4 rows high.
        view = CreateWindowExW(0, u"edit", u"", kViewStyle, 0, 0, client.right, client.bottom, top, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(view, nullptr);
    }

    // Destroying the top window takes its child view with it.
    void TearDown() override { DestroyWindow(top); }

    void Run()
    {
        // Posted first so that the loop below ends. Messages already in the queue are still
        // dispatched, since the quit is handed out after them.
        PostQuitMessage(0);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Converts the lines in sight to UTF-8 so that they can be compared with plain string
    // literals.
    static std::vector<std::string> Lines(const platform::Frame &f)
    {
        std::vector<std::string> lines;
        for (const platform::FrameLine &l : f.view.lines)
            lines.push_back(platform::ToUtf8(l.text));
        return lines;
    }
};

TEST_F(FrameTest, ShowsTheLinesInSightWithTheCaretAndTheThumb)
{
    SetWindowTextW(view, u"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight");
    SetFocus(view);
    // The lines start at offsets 0, 5 and 10, a CR LF counting as two units. Offset 11 is
    // therefore row 2, column 1.
    SendMessageW(view, EM_SETSEL, 11, 11); // in "three"
    platform::Frame f = platform::CurrentFrame();
    EXPECT_EQ(f.window, top);
    EXPECT_EQ(f.title, u"Title");
    EXPECT_EQ(f.view.rect.right, 12);
    EXPECT_EQ(f.view.rows, 4);
    // The scroll bar takes one of the 12 columns.
    EXPECT_EQ(f.view.textWidth, 11);
    EXPECT_EQ(Lines(f), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_TRUE(f.view.caretShown);
    EXPECT_EQ(f.view.caretRow, 2);
    EXPECT_EQ(f.view.caretX, 1);
    EXPECT_EQ(f.view.caretOffset, 11u);
    // Four of eight lines in sight: a thumb of two rows, at the top.
    EXPECT_TRUE(f.view.scrollBar);
    EXPECT_EQ(f.view.thumbRows, 2);
    EXPECT_EQ(f.view.thumbTop, 0);

    // Scrolls the view without moving the caret, which stays at offset 11 in a line now above the
    // first one shown.
    SendMessageW(view, EM_LINESCROLL, 0, 4);
    f = platform::CurrentFrame();
    EXPECT_EQ(Lines(f), (std::vector<std::string>{"five", "six", "seven", "eight"}));
    EXPECT_FALSE(f.view.caretShown) << "its line is out of sight";
    // Four of eight lines are above the view, so the thumb starts at 4 * 4 / 8 = 2 and fills the
    // last two of the four rows.
    EXPECT_EQ(f.view.thumbTop, 2);

    SetFocus(nullptr);
    // Offset 40 belongs to the line "seven", which starts at 34 and is in sight, so the caret can
    // be missing only because the focus is gone.
    SendMessageW(view, EM_SETSEL, 40, 40);
    f = platform::CurrentFrame();
    EXPECT_FALSE(f.view.caretShown) << "the view has no focus";
    EXPECT_EQ(f.view.caretOffset, 40u) << "kept in the whole text, in sight or not";
}

TEST_F(FrameTest, TheSelectionByLine)
{
    SetWindowTextW(view, u"abc\r\ndef\r\nghi");
    struct Case {
        int start, end;
        // Columns within the line, the end not included; a line outside the selection has 0 and 0.
        std::vector<std::pair<size_t, size_t>> sel; // per line in sight
    };
    // The lines start at 0, 5 and 10. Selecting 2 to 7 covers columns 2 to 3 of the first line,
    // its CR LF not being counted, and columns 0 to 7 - 5 = 2 of the second.
    for (const Case &c : std::vector<Case>{{0, 0, {{0, 0}, {0, 0}, {0, 0}}},
                                           {1, 2, {{1, 2}, {0, 0}, {0, 0}}},
                                           {2, 7, {{2, 3}, {0, 2}, {0, 0}}},
                                           {0, -1, {{0, 3}, {0, 3}, {0, 3}}}}) {
        SendMessageW(view, EM_SETSEL, WPARAM(c.start), LPARAM(c.end));
        platform::Frame f = platform::CurrentFrame();
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(f.view.lines.size(), c.sel.size());
        EXPECT_EQ(f.view.selStart, size_t(c.start));
        // An end of -1 selects up to the end of the text, and the frame reports the real offset,
        // here 13.
        EXPECT_EQ(f.view.selEnd, c.end < 0 ? f.view.text.size() : size_t(c.end));
        for (size_t i = 0; i < c.sel.size(); ++i) {
            EXPECT_EQ(f.view.lines[i].selFrom, c.sel[i].first) << c.start << "-" << c.end << " line " << i;
            EXPECT_EQ(f.view.lines[i].selTo, c.sel[i].second) << c.start << "-" << c.end << " line " << i;
        }
    }
}

TEST_F(FrameTest, PresentedOnlyWhenItChanged)
{
    // Presents whatever creating the windows left to show, so that the count taken next starts
    // from a settled state.
    Run();
    int before = host.presented;
    Run();
    EXPECT_EQ(host.presented, before) << "nothing changed";
    // Static because a posted message carries just the pointer, which is read later, when the
    // message is dispatched.
    static const char16_t kNew[] = u"new";
    PostMessageW(view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kNew));
    Run();
    EXPECT_EQ(host.presented, before + 1);
    EXPECT_EQ(host.frame.view.text, u"new");
    EXPECT_EQ(host.frame.serial, platform::FrameSerial());
}

TEST_F(FrameTest, ARaiseIsCounted)
{
    // Compared as a difference, so raises counted while the window was set up don't matter.
    unsigned long raises = platform::CurrentFrame().raises;
    SetForegroundWindow(top);
    EXPECT_EQ(platform::CurrentFrame().raises, raises + 1);
}

TEST_F(FrameTest, AMessageBoxTakesTheLeftKey)
{
    // MessageBoxW does not return until the box is answered, so the checks run from inside its
    // wait. The key press comes last because it ends the box.
    host.onWait = [this] {
        platform::Frame f = platform::CurrentFrame();
        EXPECT_EQ(f.window, top) << "the box's owner is shown";
        EXPECT_TRUE(f.box.up);
        EXPECT_EQ(f.box.caption, u"Caption");
        EXPECT_EQ(f.box.text, u"Text");
        EXPECT_EQ(f.box.type, UINT(MB_OK | MB_ICONERROR));
        EXPECT_TRUE(f.bar);
        EXPECT_EQ(f.keys[0].vk, UINT(VK_F1));
        EXPECT_EQ(f.keys[0].shown, u"F1 OK");
        EXPECT_EQ(f.keys[1].vk, 0u);
        // The first LF is the empty view's text. The caption, the text and the button follow, then
        // an empty line.
        EXPECT_EQ(platform::FrameText(f), "\nCaption\nText\n[ OK ]\n\n");
        platform::PressKey(VK_F1);
    };
    MessageBoxW(top, u"Text", u"Caption", MB_OK | MB_ICONERROR);
    EXPECT_FALSE(platform::CurrentFrame().box.up);
}

// The box's text as every display shows it: the window is 12 wide, so the
// text has 8 (two each side); breaks of every kind, wraps, and controls as
// dots.
TEST_F(FrameTest, TheBoxsTextIsLaidOutForEveryDisplay)
{
    // Filled inside the hook and compared after the box has closed. If the hook did not run, the
    // list would be empty and the comparison would fail.
    std::vector<std::string> lines;
    host.onWait = [&] {
        platform::Frame f = platform::CurrentFrame();
        EXPECT_EQ(f.box.textWidth, 8);
        for (const std::u16string &l : f.box.lines)
            lines.push_back(platform::ToUtf8(l));
        EXPECT_EQ(f.box.caption, u"Cap\u00B7tion");
        platform::PressKey(VK_F1);
    };
    // "one two" takes 7 of the 8 columns, so "three" wraps and the space between them is dropped.
    // The two breaks at the end add no empty lines.
    MessageBoxW(top, u"one two three\r\nfour\nfive\rsix\x1B!\r\n\r\n", u"Cap\ttion", MB_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three", "four", "five", "six\u00B7!"}));
}

TEST_F(FrameTest, NoWindowNoFrame)
{
    DestroyWindow(top);
    platform::Frame f = platform::CurrentFrame();
    EXPECT_EQ(f.window, nullptr);
    EXPECT_FALSE(f.view.shown);
    // No text whatever, unlike an empty view, which still gives one LF.
    EXPECT_EQ(platform::FrameText(f), "");
}

// The view's text as the log writes it: UTF-8, CR LF as LF, the last line
// ended and one empty line after.
struct TextCase {
    const char16_t *view;
    const char *text;
};

class FrameTextTest : public FrameTest, public testing::WithParamInterface<TextCase> {};

TEST_P(FrameTextTest, IsTheViewAsLines)
{
    SetWindowTextW(view, GetParam().view);
    EXPECT_EQ(platform::FrameText(platform::CurrentFrame()), GetParam().text);
}

// "\r\n\r\n" is two ended lines plus the empty line after, hence three LFs. An unpaired surrogate
// becomes U+FFFD, the bytes EF BF BD. The literals there are split because the "def" that follows
// would otherwise be read as more hex digits of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTextTest,
    testing::Values(
        TextCase{u"", "\n"},
        TextCase{u" battery level : 88%\r\n start", " battery level : 88%\n start\n\n"},
        TextCase{u"ends ended\r\n", "ends ended\n\n"},
        TextCase{u"\r\n\r\n", "\n\n\n"},
        // A lone CR is text, also before a CR LF and at the very end.
        TextCase{u"a\rb\r\r\nc\r", "a\rb\r\nc\r\n\n"},
        // Two and three bytes among ASCII.
        TextCase{u"abcdefgh\u00e9ijklmnopq\u20ac", "abcdefgh\xc3\xa9ijklmnopq\xe2\x82\xac\n\n"},
        TextCase{u"x\U0001F50Bx", "x\xf0\x9f\x94\x8bx\n\n"},
        TextCase{u"abc\xd800" u"defg", "abc\xef\xbf\xbd" "defg\n\n"}));

} // namespace
