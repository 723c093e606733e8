// Window classes, creation and destruction, text, focus and activation,
// and finding a window by class and title.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "coredll/coredll.h"
#include "seam/input.h"
#include "test_host.h"

namespace {

// What the test window procedure saw, in order.
std::vector<std::string> g_log;
// The answer to WM_CREATE: 0 lets creation go on, -1 refuses the window. SetUp puts it back to 0.
LRESULT g_createResult = 0;
// Asked in each WM_DESTROY, after the log.
std::function<void(HWND)> g_onDestroy;

// Creation and destruction are answered here. Activation and focus changes are logged and then
// passed on with everything else, because the default handling of WM_ACTIVATE is what moves the
// focus, and the text messages need it too.
LRESULT CALLBACK LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
        g_log.push_back("create " + std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
        return g_createResult;
    }
    case WM_DESTROY: {
        WCHAR text[32];
        // The title can still be read here, since the text functions also accept a window that is
        // being destroyed.
        int n = GetWindowTextW(hwnd, text, 32);
        // Each UTF-16 unit is narrowed to one char, which keeps the title only while it is ASCII.
        g_log.push_back("destroy " + std::string(text, text + n));
        if (g_onDestroy)
            g_onDestroy(hwnd);
        return 0;
    }
    case WM_ACTIVATE:
        // The low word is zero, WA_INACTIVE, when the window loses activation.
        g_log.push_back(LOWORD(wParam) ? "activate" : "deactivate");
        break;
    case WM_SETFOCUS:
        g_log.push_back("setfocus");
        break;
    case WM_KILLFOCUS:
        g_log.push_back("killfocus");
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class WindowTest : public testing::Test {
protected:
    TestHost host;
    // Top-level windows without an owner, for TearDown to destroy.
    std::vector<HWND> made;

    // Once for the whole suite: the class stays registered between tests, and registering the name
    // again is an error.
    static void SetUpTestSuite()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = LoggingProc;
        wc.lpszClassName = u"logging";
        ASSERT_NE(RegisterClassW(&wc), 0);
    }

    void SetUp() override
    {
        g_log.clear();
        g_createResult = 0;
        g_onDestroy = nullptr;
    }

    void TearDown() override
    {
        // A window the test has already destroyed may still be listed; its handle is simply
        // refused.
        for (HWND h : made)
            DestroyWindow(h);
        SetFocus(nullptr);
    }

    HWND Make(const char16_t *title, DWORD style = WS_VISIBLE, HWND parent = nullptr, int w = 30, int h = 10)
    {
        HWND hwnd = CreateWindowExW(0, u"logging", title, style, 0, 0, w, h, parent, nullptr, nullptr, nullptr);
        // A child or owned window is left out, as it goes when its parent does.
        if (hwnd && !parent)
            made.push_back(hwnd);
        return hwnd;
    }
};

TEST_F(WindowTest, CreationMessageArrivesBeforeCreateReturns)
{
    HWND hwnd = Make(u"one", 0, nullptr, 30, 10);
    ASSERT_NE(hwnd, nullptr);
    // Without WS_VISIBLE the window is not activated, so the creation is the only entry.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create 30x10"}));
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(hwnd) & 1, 0u) << "bit 0 is the caller's flag";
}

TEST_F(WindowTest, CreationRefusedWithMinusOneDestroysTheWindow)
{
    g_createResult = -1;
    EXPECT_EQ(Make(u"refused"), nullptr);
    // Make asks for a visible window, yet no activation is logged: the refusal takes effect before
    // the window is shown. It still gets WM_DESTROY, with its title in place.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create 30x10", "destroy refused"}));
    EXPECT_EQ(FindWindowW(u"logging", u"refused"), nullptr);
}

TEST_F(WindowTest, ClassErrors)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = LoggingProc;
    // Class names ignore case, so this is the class the suite has already registered.
    wc.lpszClassName = u"LOGGING";
    SetLastError(0);
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

    EXPECT_EQ(CreateWindowExW(0, u"no such class", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(CreateWindowExW(0, u"logging", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "a child needs a parent";
}

TEST_F(WindowTest, DestroyGoesToParentThenChildrenAndOwnedWindowsFirst)
{
    HWND parent = Make(u"parent", 0);
    HWND child = Make(u"child", WS_CHILD, parent);
    // A parent without WS_CHILD makes this an owned window, not a child. It is destroyed before
    // its owner, while a child follows its parent.
    HWND owned = Make(u"owned", 0, parent);
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(g_log, (std::vector<std::string>{"destroy owned", "destroy parent", "destroy child"}));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, AWindowOnItsWayOutStillAnswersForItselfAlone)
{
    HWND parent = Make(u"going");
    HWND child = Make(u"child", WS_CHILD | WS_VISIBLE, parent);
    struct Asked {
        // Each answer starts as the opposite of what is expected, so the test fails if the hook is
        // not called.
        bool isWindow = true, found = true, moved = true, shown = true, raised = true;
        bool childsParent = false, rect = false;
        int titleLength = 0;
    } asked;
    g_onDestroy = [&](HWND hwnd) {
        // The child's own WM_DESTROY comes after the parent's and would overwrite the answers.
        if (hwnd != parent)
            return;
        RECT r{};
        // The questions run in the order written, as a braced list guarantees. The width of 30 is
        // therefore read after the attempt to make it 5, and shows that the refused move changed
        // nothing.
        asked = {IsWindow(hwnd) != FALSE,
                 FindWindowW(u"logging", u"going") != nullptr,
                 MoveWindow(hwnd, 0, 0, 5, 5, TRUE) != FALSE,
                 ShowWindow(hwnd, SW_SHOW) != FALSE,
                 SetForegroundWindow(hwnd) != FALSE,
                 GetParent(child) == hwnd,
                 GetClientRect(hwnd, &r) && r.right == 30,
                 GetWindowTextLengthW(hwnd)};
    };
    ASSERT_TRUE(DestroyWindow(parent));
    // Its own procedure and its children still reach it...
    EXPECT_TRUE(asked.childsParent);
    EXPECT_TRUE(asked.rect);
    EXPECT_EQ(asked.titleLength, 5);
    // ...but to everything else it has gone.
    EXPECT_FALSE(asked.isWindow);
    EXPECT_FALSE(asked.found);
    EXPECT_FALSE(asked.moved);
    EXPECT_FALSE(asked.shown);
    EXPECT_FALSE(asked.raised);
}

TEST_F(WindowTest, FindWindowNeedsClassAndTitle)
{
    HWND running = Make(u"Cellora 0.8");
    // A second window of the same class, so that the class alone cannot decide the match.
    Make(u"Something else");
    HWND child = Make(u"Child title", WS_CHILD, running);
    EXPECT_EQ(FindWindowW(u"logging", u"Cellora 0.8"), running);
    EXPECT_EQ(FindWindowW(u"LOGGING", u"cellora 0.8"), running) << "case is ignored";
    // A null class name matches a window of any class.
    EXPECT_EQ(FindWindowW(nullptr, u"Cellora 0.8"), running);
    EXPECT_EQ(FindWindowW(u"logging", u"Cellora 0.9"), nullptr);
    EXPECT_EQ(FindWindowW(u"edit", u"Cellora 0.8"), nullptr);
    EXPECT_EQ(FindWindowW(u"logging", u"Child title"), nullptr) << "only top-level windows";
    EXPECT_NE(child, nullptr);
}

TEST_F(WindowTest, FindWindowFoldsCaseBeyondAscii)
{
    // As another process's copy is found: the same rule on both sides.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"\u00e9t\u00e9";
    ASSERT_NE(RegisterClassW(&wc), 0);
    // The class is asked for in another case than it was registered in. The title ends in a letter
    // outside the basic plane, two units in UTF-16, so folding single units would not match it
    // with its capital U+10400.
    HWND hwnd = CreateWindowExW(0, u"\u00c9T\u00c9", u"\u00fcn\u00efcode \U00010428", WS_VISIBLE, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr) << "the class is found by its name in another case";
    EXPECT_EQ(FindWindowW(u"\u00c9t\u00c9", u"\u00dcN\u00cfCODE \U00010400"), hwnd);
    // The title must match as a whole; its beginning is not enough.
    EXPECT_EQ(FindWindowW(u"\u00e9t\u00e9", u"\u00fcn\u00efcode"), nullptr);
    // Not made through Make, so TearDown does not know of it.
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, TopLevelFillsTheScreenLessTitleAndSoftKeys)
{
    HWND top = CreateWindowExW(0, u"logging", u"top", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    made.push_back(top);
    RECT rc;
    ASSERT_TRUE(GetClientRect(top, &rc));
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 40);  // the default host's screen is 40 x 16
    // Of the 16 rows one goes to the title and one to the soft keys, which leaves 14.
    EXPECT_EQ(rc.bottom, 14);
    HWND child = Make(u"c", WS_CHILD, top, 12, 5);
    ASSERT_TRUE(GetWindowRect(child, &rc));
    // The child lies at 0, 0 in its parent, but the window rectangle is in screen rows: 1 to 1 + 5
    // = 6.
    EXPECT_EQ(rc.top, 1) << "below the title row";
    EXPECT_EQ(rc.bottom, 6);
}

// The host's screen, as a test resizes it.
class ResizingHost : public TestHost {
public:
    int cols = 40, rows = 16;
    void ScreenSize(int &c, int &r) override { c = cols; r = rows; }
};

TEST_F(WindowTest, AResizedWindowsFillingChildrenKeepFillingIt)
{
    ResizingHost screen;
    HWND top = CreateWindowExW(0, u"logging", u"top", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    made.push_back(top);
    HWND view = CreateWindowExW(0, u"edit", u"abcdef ghijkl", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL,
                                0, 0, 40, 14, top, nullptr, nullptr, nullptr);
    HWND corner = Make(u"corner", WS_CHILD | WS_VISIBLE, top, 5, 2);
    struct Case {
        int cols, rows;
        int lines; // the view's text laid out again
    };
    // In turn: both sides shrunk, grown, shrunk; then one side at a time.
    for (const Case &c : {Case{6, 3, 2}, Case{60, 24, 1}, Case{2, 3, 6}, Case{6, 3, 2}, Case{6, 12, 2}}) {
        screen.cols = c.cols;
        screen.rows = c.rows;
        platform::ScreenSizeChanged();
        RECT rc;
        GetWindowRect(top, &rc);
        EXPECT_EQ(rc.right, c.cols);
        EXPECT_EQ(rc.bottom, c.rows);
        GetClientRect(view, &rc);
        EXPECT_EQ(rc.right, c.cols) << c.cols << "x" << c.rows;
        EXPECT_EQ(rc.bottom, c.rows - 2) << c.cols << "x" << c.rows;
        EXPECT_EQ(SendMessageW(view, EM_GETLINECOUNT, 0, 0), c.lines) << c.cols << "x" << c.rows;
        GetClientRect(corner, &rc);
        EXPECT_EQ(rc.right, 5) << "a child that did not fill keeps its size";
    }
}

TEST_F(WindowTest, WindowTextIsCopiedWithinTheBuffer)
{
    HWND hwnd = Make(u"abcdef", 0);
    // Filled with letters, so that a terminator that was not written cannot pass for one already
    // there.
    WCHAR text[4] = {u'x', u'x', u'x', u'x'};
    // Four places hold three characters and the NUL, and the count leaves the NUL out. The length
    // asked for below is the whole text's.
    EXPECT_EQ(GetWindowTextW(hwnd, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"abc");
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 6);
    // A null text empties the title and counts as success.
    EXPECT_TRUE(SetWindowTextW(hwnd, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 0);
    EXPECT_FALSE(SetWindowTextW(nullptr, u"x"));
    EXPECT_EQ(GetWindowTextLengthW(nullptr), 0);
}

TEST_F(WindowTest, VisibleTopLevelIsActivatedAndDefaultHandlingKeepsChildFocus)
{
    HWND top = Make(u"top", WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top) << "activation focuses the window";
    HWND child = Make(u"child", WS_CHILD | WS_VISIBLE, top);
    g_log.clear();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(child), top);
    // The top window loses the focus before the child gains it. Both share one procedure, so the
    // log shows the order but not the window.
    EXPECT_EQ(g_log, (std::vector<std::string>{"killfocus", "setfocus"}));

    // Activation again leaves the focus on the child that has it.
    SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), child);
}

TEST_F(WindowTest, HandlesNamingNoWindowAreRefused)
{
    UINT_PTR only = reinterpret_cast<UINT_PTR>(Make(u"only"));
    // Below the first handle, off the step from a live one, past the newest,
    // and at the top of the range.
    const UINT_PTR handles[] = {0x4444, only + 1, only + 2, only + 3, only + 4000, UINT_PTR(-4), UINT_PTR(-1)};
    for (UINT_PTR value : handles) {
        SCOPED_TRACE(value);
        HWND hwnd = reinterpret_cast<HWND>(value);
        EXPECT_FALSE(IsWindow(hwnd));
        // Zero is also the length of an empty title, so only the error code tells a refusal apart,
        // and it must not be left from the round before.
        SetLastError(0);
        EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    }
}

TEST_F(WindowTest, AHandleOfADestroyedWindowNamesNoLaterOne)
{
    // Each new window may take the place the last one left: its handle
    // still differs, and the old one names nothing.
    std::vector<HWND> gone;
    for (int i = 0; i < 5; ++i) {
        HWND hwnd = Make(u"short-lived");
        ASSERT_NE(hwnd, nullptr);
        // Checked while the new window is alive, when an old handle could be mistaken for it if
        // places were reused without a change of handle.
        for (HWND old : gone) {
            EXPECT_NE(hwnd, old);
            EXPECT_FALSE(IsWindow(old));
            EXPECT_EQ(GetParent(old), nullptr);
        }
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(reinterpret_cast<UINT_PTR>(hwnd) & 1, 0u);
        // Destroyed within the round, so that the next window can take the place.
        DestroyWindow(hwnd);
        gone.push_back(hwnd);
    }
}

TEST_F(WindowTest, ForegroundWithLowBitActivates)
{
    HWND first = Make(u"first");
    HWND second = Make(u"second");
    ASSERT_EQ(GetActiveWindow(), second);
    g_log.clear();
    // The flag bit is ignored and the window beneath it is activated.
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(first) | 1)));
    EXPECT_EQ(GetActiveWindow(), first);
    // Only the first two entries are compared, because the default handling of the activation then
    // moves the focus and logs more.
    EXPECT_EQ(g_log[0], "deactivate");
    EXPECT_EQ(g_log[1], "activate");
}

} // namespace
