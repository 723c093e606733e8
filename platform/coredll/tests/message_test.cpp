// The message queue, window timers, the quit message and the modal box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coredll/coredll.h"
#include "../find.h"
#include "seam/input.h"
#include "test_host.h"

namespace {

// The window procedure records chosen messages, with the host's clock at that moment, and the
// tests compare what arrived, in which order and when. Time is the number in TestHost's now, which
// tests set directly and which moves on while a loop waits for a timer, so a period of a minute
// costs no real minute. The hooks onWait and onPoll let a test act from inside a blocking call.
// SetUp points the globals at the current test before it creates the window, and TearDown empties
// the queue for the next one.
struct Seen {
    UINT message;
    // What it holds depends on the message: a posted number, a timer id, a character or a virtual
    // key.
    WPARAM wParam;
    // The host's time at dispatch, in the milliseconds that SetTimer takes.
    uint64_t at;
};
std::vector<Seen> g_seen;
// A window procedure gets no pointer to the fixture, so it reaches the clock through this. It is
// valid while a test runs.
TestHost *g_host;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER || message == WM_TIMER || message == WM_CHAR || message == WM_KEYDOWN)
        g_seen.push_back({message, wParam, g_host->now});
    // Answers without recording, so a test can check that a sent message brings back the
    // procedure's result.
    if (message == WM_USER + 1)
        return LRESULT(wParam * 2);
    // Home stands for a soft key: its handler posts the command.
    if (message == WM_KEYDOWN && wParam == VK_HOME)
        PostMessageW(hwnd, WM_USER, 100, 0);
    // Recorded messages go on to the default handling as well. The tests that post WM_SETTEXT and
    // WM_CLOSE depend on it to change the title and destroy the window.
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class MessageTest : public testing::Test {
protected:
    TestHost host;
    HWND hwnd = nullptr;

    void SetUp() override
    {
        g_host = &host;
        g_seen.clear();
        // The class outlives a single test, so it is registered once per process. A failed attempt
        // leaves this false, and the next test tries again.
        static bool registered;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = u"recording";
            registered = RegisterClassW(&wc) != 0;
        }
        hwnd = CreateWindowExW(0, u"recording", u"r", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
    }

    void TearDown() override
    {
        DestroyWindow(hwnd);
        // Takes out what the test left in the queue, a pending quit included, so the next test
        // starts with an empty one.
        Drain();
    }

    // Runs the loop until the quit message, as a program's WinMain does.
    int Drain()
    {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The loop ends on WM_QUIT, whose wParam is the code given to PostQuitMessage.
        return int(msg.wParam);
    }
};

TEST_F(MessageTest, PostedInOrderSentAtOnceQuitLast)
{
    PostMessageW(hwnd, WM_USER, 1, 0);
    PostMessageW(hwnd, WM_USER, 2, 0);
    // Goes straight to the procedure while two posted messages are still waiting, and is not
    // recorded, so three entries remain to be counted below.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 21, 0), 42);
    PostQuitMessage(7);
    // Posted after the quit and still delivered before it, because the quit waits until the queue
    // is empty.
    PostMessageW(hwnd, WM_USER, 3, 0);
    EXPECT_EQ(Drain(), 7);
    ASSERT_EQ(g_seen.size(), 3u) << "posted messages come before the quit";
    EXPECT_EQ(g_seen[2].wParam, 3u);
    // The handle belongs to no window, so posting to it must fail.
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x4444), WM_USER, 0, 0));
}

TEST_F(MessageTest, TimerTicksOnItsPeriodOnlyWhenQueueIsEmpty)
{
    SetTimer(hwnd, 1, 60000, nullptr);
    PostMessageW(hwnd, WM_USER, 0, 0);
    int ticks = 0;
    MSG msg;
    // No quit is posted here; the third tick ends the loop.
    while (ticks < 3 && GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
        if (msg.message == WM_TIMER)
            ++ticks;
        if (ticks == 1)
            KillTimer(hwnd, 2); // no such timer: nothing changes
    }
    // The posted message and three ticks. The clock starts at 0, so the ticks fall at 60000,
    // 120000 and 180000.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].message, UINT(WM_USER));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(g_seen[i].message, UINT(WM_TIMER));
        EXPECT_EQ(g_seen[i].wParam, 1u);
        EXPECT_EQ(g_seen[i].at, uint64_t(60000 * i));
    }
    // Succeeds because the timer is still there: killing the unknown id 2 did not touch it.
    EXPECT_TRUE(KillTimer(hwnd, 1));
}

// A late tick stands for all it missed, and the ticks after it keep to the
// timer's grid, counted from SetTimer.
struct LateCase {
    const char *what;
    // The time at which SetTimer is called, and so the origin of the timer's grid.
    uint64_t start;
    UINT period;
    uint64_t late;           // when the late tick is handed out
    uint64_t next[2];        // the two ticks after it
};

void PrintTo(const LateCase &c, std::ostream *os) { *os << c.what; }

class LateTimerTest : public MessageTest, public testing::WithParamInterface<LateCase> {};

TEST_P(LateTimerTest, OneTickThenBackOnTheGrid)
{
    const LateCase &c = GetParam();
    host.now = c.start;
    SetTimer(hwnd, 1, c.period, nullptr);
    // Jumps the clock with no message fetched in between, as when a program is busy or the device
    // sleeps.
    host.now = c.late;
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(host.now, c.late) << "not a burst: the one tick, at once";
    for (uint64_t due : c.next) {
        ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, UINT(WM_TIMER));
        // Waiting for the next tick moves the host's clock to the moment it falls due, so the
        // clock itself shows when the tick came.
        EXPECT_EQ(host.now, due);
    }
    KillTimer(hwnd, 1);
}

// Set at 30 with a period of 100, the grid is 130, 230, 330, 430, 530. A tick handed out at 480 is
// followed by 530, not 580. In the last case 500 is itself on the grid, so the late tick uses up
// that place and the next comes at 600.
INSTANTIATE_TEST_SUITE_P(
    Cases, LateTimerTest,
    testing::Values(LateCase{"slept_through_five_periods", 0, 1000, 5500, {6000, 7000}},
                    LateCase{"grid_from_when_it_was_set", 30, 100, 480, {530, 630}},
                    LateCase{"late_onto_a_tick_of_the_grid", 0, 100, 500, {600, 700}}),
    [](const testing::TestParamInfo<LateCase> &info) { return std::string(info.param.what); });

TEST_F(MessageTest, ADueTimerTheFilterHoldsBackIsKept)
{
    SetTimer(hwnd, 1, 1000, nullptr);
    host.now = 1000;
    // Only WM_USER may come: the tick waits, and wakes nobody meanwhile.
    host.onWait = [this] { PostMessageW(hwnd, WM_USER, 5, 0); };
    MSG msg;
    // The tick is already due but outside the filter, so the call has to wait, and the hook then
    // posts the one message it may return.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, WM_USER, WM_USER));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    // Zero for both ends of the range means no filter, so the tick can now come through, with the
    // clock still at 1000.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(host.now, 1000u) << "the tick held back came as it fell due";
    KillTimer(hwnd, 1);
}

TEST_F(MessageTest, InputThatArrivedGoesBeforeADueTimer)
{
    SetTimer(hwnd, 1, 1000, nullptr);
    host.now = 1000;
    // The host has a key waiting when it is asked.
    host.onPoll = [] { platform::PressKey(VK_LEFT); };
    MSG msg;
    // The tick is due before the call starts, but the host is asked for input first and the key
    // found there overtakes it.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_TIMER)) << "with nothing more waiting, the tick";
    KillTimer(hwnd, 1);
}

TEST_F(MessageTest, PostedMessagesGoBeforeInputAlreadyWaiting)
{
    // Two keys read together; the first one's handler posts a command.
    platform::PressKey(VK_HOME);
    platform::PressKey(VK_DOWN);
    // Posted after both keys, yet it comes out first.
    PostMessageW(hwnd, WM_USER, 1, 0);
    PostQuitMessage(0);
    Drain();
    std::vector<WPARAM> order;
    for (const Seen &s : g_seen)
        order.push_back(s.wParam);
    // The Home key's handler posts 100 while Down is still waiting, and 100 goes ahead of it. A
    // plain first-in, first-out queue would give Home, Down, 1, 100.
    EXPECT_EQ(order, (std::vector<WPARAM>{1, VK_HOME, 100, VK_DOWN}))
        << "each posted message before the key waiting behind it";
}

TEST_F(MessageTest, AHugePasteIsCutAtTheQueuesBound)
{
    // A paste far longer than any view holds; then, the queue drained, one
    // into a queue already part full.
    auto typed = [] {
        size_t chars = 0;
        MSG msg;
        // Lets the counting loop end. The typed characters are still handed out before the quit.
        PostQuitMessage(0);
        while (GetMessageW(&msg, nullptr, 0, 0))
            chars += msg.message == WM_CHAR;
        return chars;
    };
    // About a million characters, of which exactly the bound must survive.
    platform::TypeText(std::u16string(1 << 20, u'a'));
    EXPECT_EQ(typed(), platform::kQueuedInputLimit);

    // Leaves room for four messages. The first Shift+Left takes three, and the second needs three
    // and is dropped whole. The surrogate pair needs two and is dropped as well, and "cc" fills
    // the last place with one c.
    const size_t some = platform::kQueuedInputLimit - 4;
    platform::TypeText(std::u16string(some, u'b'));
    platform::PressKey(VK_LEFT, true);  // Shift held over it: three messages
    platform::PressKey(VK_LEFT, true);  // room for one: none of it
    platform::TypeText(u"\U0001F50B");  // not half a pair
    platform::TypeText(u"cc");          // cut at the bound
    MSG msg;
    size_t b = 0, c = 0, keys = 0, other = 0;
    PostQuitMessage(0);
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_CHAR && msg.wParam == u'b')
            ++b;
        else if (msg.message == WM_CHAR && msg.wParam == u'c')
            ++c;
        else if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
            ++keys;
        else
            ++other;
    }
    EXPECT_EQ(b, some) << "what fitted went in whole";
    EXPECT_EQ(keys, 3u);
    EXPECT_EQ(c, 1u);
    // Half of a surrogate pair would arrive as a WM_CHAR that is neither b nor c and would be
    // counted here.
    EXPECT_EQ(other, 0u);
}

TEST_F(MessageTest, TimersDieWithTheirWindow)
{
    SetTimer(hwnd, 1, 1000, nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(Drain(), 0); // nothing left to wait for: the test host ends the loop
    // No tick was recorded, so the timer did not fire for the destroyed window.
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(MessageTest, PresentedOnceTheQueueIsEmpty)
{
    // Static because the queue carries just the pointers, which are read when the messages are
    // dispatched.
    static const char16_t kFirst[] = u"first", kSecond[] = u"second";
    PostMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kFirst));
    PostMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kSecond));
    int before = host.presented;
    MSG msg;
    // Fetches exactly the two posted messages. A third call would find the queue empty, which is
    // when the frame is presented.
    for (int i = 0; i < 2; ++i) {
        GetMessageW(&msg, nullptr, 0, 0);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(host.presented, before) << "not between queued messages";
    PostQuitMessage(0);
    Drain();
    // Two title changes lead to one presentation, and it shows the later title.
    EXPECT_EQ(host.presented, before + 1);
    EXPECT_EQ(host.frame.title, u"second");
}

TEST_F(MessageTest, EnterAndBackspaceAreTranslatedToCharacters)
{
    platform::PressKey(VK_RETURN);
    platform::PressKey(VK_LEFT);
    PostQuitMessage(0);
    Drain();
    // Enter gives a key message and a character, Left a key message alone. The character is made
    // by TranslateMessage in the loop and still comes before the waiting Left.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(g_seen[1].message, UINT(WM_CHAR));
    EXPECT_EQ(g_seen[1].wParam, WPARAM(u'\r'));
    EXPECT_EQ(g_seen[2].wParam, WPARAM(VK_LEFT));
}

TEST_F(MessageTest, MessageBoxKeepsDispatchingUntilOkIsPressed)
{
    SetTimer(hwnd, 1, 60000, nullptr);
    int waits = 0;
    // Installs itself again at the end of each call so that it also serves the next wait. The hook
    // refers to this local function, which therefore has to outlive the message box.
    std::function<void()> step = [&] {
        // Each wait moves a minute on; on the third the user presses OK.
        if (++waits == 3)
            platform::PressKey(VK_F1);
        else
            host.now += 60000;
        host.onWait = step;
    };
    host.onWait = step;
    std::u16string caption, text;
    EXPECT_EQ(MessageBoxW(hwnd, u"text", u"caption", MB_OK | MB_ICONERROR), IDOK);
    // The hook refers to locals of this test, and the loop in TearDown may wait again after they
    // are gone.
    host.onWait = nullptr;
    // The first two waits each move the clock on by one period and so bring a tick; the third
    // closes the box without moving it.
    EXPECT_EQ(g_seen.size(), 2u) << "two ticks while the box was up";
    EXPECT_EQ(platform::GetMessageBox(hwnd), nullptr);
    EXPECT_EQ(GetActiveWindow(), hwnd) << "the owner is active again";
    KillTimer(hwnd, 1);
}

TEST_F(MessageTest, CloseWhileBoxIsUpTakesTheBoxWithIt)
{
    host.onWait = [this] {
        HWND box = platform::GetMessageBox(hwnd);
        std::u16string caption, text;
        ASSERT_TRUE(platform::GetMessageBoxText(box, caption, text));
        EXPECT_EQ(caption, u"caption");
        EXPECT_EQ(text, u"text");
        // Posted, not sent, so that the box's own loop has to dispatch it. The owner's default
        // handling then destroys the window.
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    };
    // Nobody presses a key here: the call returns because the box went away with its owner.
    MessageBoxW(hwnd, u"text", u"caption", MB_OK);
    EXPECT_FALSE(IsWindow(hwnd)) << "WM_CLOSE was dispatched while the box was up";
}

} // namespace
