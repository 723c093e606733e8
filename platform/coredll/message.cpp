// The thread's message queue and window timers.
#include <algorithm>
#include <deque>

#include "seam/host.h"
#include "seam/input.h"
#include "internal.h"

namespace platform {

namespace {

// The shortest period SetTimer accepts. With a period of 0, TakeTimer would leave a timer due
// again at the same moment.
constexpr UINT kMinimumTimerMs = 10;

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    TIMERPROC proc;
    uint64_t due;
};

// What PostMessageW posts is handed out before the user's input that is
// already waiting: a command posted by one key's handler runs before the
// next key.
std::deque<MSG> s_posted;
std::deque<MSG> s_input;
std::vector<Timer> s_timers;
bool s_quitPending;
int s_quitCode;
bool s_handledSincePresent = true;
UINT_PTR s_nextThreadTimer = 0x7FFF0000;

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return msg;
}

MSG MakeTimerMsg(const Timer &t)
{
    return MakeMsg(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
}

bool Matches(const MSG &msg, HWND hwnd, UINT lo, UINT hi)
{
    if (hwnd && msg.hwnd != hwnd)
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return msg.message >= lo && msg.message <= hi;
}

// The earliest due timer that a GetMessageW filter lets through, or nullptr.
Timer *DueTimer(uint64_t now, HWND hwnd, UINT lo, UINT hi)
{
    // Each timer is tested as the message it would become, so the filter treats ticks and queued
    // messages alike. Of timers due at the same time, the one set first wins. The pointer is into
    // s_timers and holds only until that vector changes.
    Timer *next = nullptr;
    for (Timer &t : s_timers) {
        if (t.due <= now && (!next || t.due < next->due) &&
            Matches(MakeTimerMsg(t), hwnd, lo, hi))
            next = &t;
    }
    return next;
}

// Timers are the lowest-priority messages: one is made only when nothing
// else is waiting.  A late tick stands for every tick missed, and the next
// falls on the timer's own grid (periods from SetTimer), not a period after
// the late one.
MSG TakeTimer(Timer &t, uint64_t now)
{
    MSG msg = MakeTimerMsg(t);
    t.due += (now - t.due) / t.period * t.period + t.period;
    return msg;
}

// Takes the first message of queue that the filter lets through.
bool TakeFrom(std::deque<MSG> &queue, MSG &msg, HWND hwnd, UINT lo, UINT hi)
{
    auto it = std::find_if(queue.begin(), queue.end(),
                           [&](const MSG &m) { return Matches(m, hwnd, lo, hi); });
    if (it == queue.end())
        return false;
    msg = *it;
    queue.erase(it);
    return true;
}

// When the next timer the filter lets through falls due: one it holds back
// wakes nobody.
uint64_t NextTimerDue(HWND hwnd, UINT lo, UINT hi)
{
    // Stays at UINT64_MAX when no timer passes the filter, which Host::Wait takes as no deadline.
    uint64_t due = UINT64_MAX;
    for (const Timer &t : s_timers) {
        if (Matches(MakeTimerMsg(t), hwnd, lo, hi))
            due = std::min(due, t.due);
    }
    return due;
}

// The keys held down, as of the last key message handed out.
bool s_shiftDown;

// Called as a message leaves the queue, not when it is posted, so the state matches the message
// being handled rather than the newest input.
void NoteKeyState(const MSG &msg)
{
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_SHIFT)
        s_shiftDown = msg.message == WM_KEYDOWN;
}

// The frame presented last, by its serial.
bool s_presented;
unsigned long s_presentedSerial;

void PresentIfChanged(Host &host)
{
    if (!host.WantsFrames())
        return;
    unsigned long serial = FrameSerial();
    if (s_presented && serial == s_presentedSerial)
        return;
    // The serial is noted before the frame is presented, so a change made while presenting still
    // counts as new.
    s_presented = true;
    s_presentedSerial = serial;
    host.Present(CurrentFrame());
}

} // namespace

bool ShiftIsDown()
{
    return s_shiftDown;
}

void ForgetWindowMessages(HWND hwnd)
{
    s_timers.erase(std::remove_if(s_timers.begin(), s_timers.end(),
                                  [hwnd](const Timer &t) { return t.hwnd == hwnd; }),
                   s_timers.end());
    for (std::deque<MSG> *queue : {&s_posted, &s_input}) {
        queue->erase(std::remove_if(queue->begin(), queue->end(),
                                    [hwnd](const MSG &m) { return m.hwnd == hwnd; }),
                     queue->end());
    }
}

size_t InputRoom()
{
    return kQueuedInputLimit - std::min(s_input.size(), kQueuedInputLimit);
}

bool QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!InputRoom())
        return false;
    s_input.push_back(MakeMsg(hwnd, message, wParam, lParam));
    return true;
}

} // namespace platform

using namespace platform;

extern "C" LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = FromHandleOrDestroying(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallProcedure(w, hWnd, Msg, wParam, lParam);
}

extern "C" BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    s_posted.push_back(MakeMsg(hWnd, Msg, wParam, lParam));
    return TRUE;
}

extern "C" void PostQuitMessage(int nExitCode)
{
    // Quitting is a flag, not a queued message, so messages already posted still come first. Of
    // several calls, the last exit code counts.
    s_quitPending = true;
    s_quitCode = nExitCode;
}

extern "C" BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Host &host = CurrentHost();
    bool polled = false;
    for (;;) {
        if (TakeFrom(s_posted, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax) ||
            TakeFrom(s_input, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax)) {
            s_handledSincePresent = true;
            NoteKeyState(*lpMsg);
            return TRUE;
        }
        // Everything posted so far has been handled in full.
        if (s_handledSincePresent) {
            s_handledSincePresent = false;
            PresentIfChanged(host);
            continue;
        }
        if (s_quitPending) {
            s_quitPending = false;
            *lpMsg = MakeMsg(nullptr, WM_QUIT, WPARAM(s_quitCode), 0);
            return FALSE;
        }
        uint64_t now = host.NowMs();
        if (Timer *due = DueTimer(now, hWnd, wMsgFilterMin, wMsgFilterMax)) {
            // Input that has arrived goes before the tick.
            if (!polled) {
                polled = true;
                host.Poll();
                continue;
            }
            *lpMsg = TakeTimer(*due, now);
            s_handledSincePresent = true;
            return TRUE;
        }
        // What changed without a message (in the last wait, say) is shown
        // before the next.
        PresentIfChanged(host);
        host.Wait(NextTimerDue(hWnd, wMsgFilterMin, wMsgFilterMax));
        polled = false;
    }
}

extern "C" BOOL TranslateMessage(const MSG *lpMsg)
{
    if (!lpMsg || lpMsg->message != WM_KEYDOWN)
        return FALSE;
    // The keys that stand for a character; the rest are typed as WM_CHAR.
    char16_t c = 0;
    switch (lpMsg->wParam) {
    case VK_RETURN: c = u'\r'; break;
    case VK_BACK: c = u'\b'; break;
    case VK_TAB: c = u'\t'; break;
    case VK_ESCAPE: c = 0x1B; break;
    default: return FALSE;
    }
    // Posted, as the character of a key: it comes before the next key.
    s_posted.push_back(MakeMsg(lpMsg->hwnd, WM_CHAR, c, lpMsg->lParam));
    return TRUE;
}

extern "C" LRESULT DispatchMessageW(const MSG *lpMsg)
{
    if (!lpMsg)
        return 0;
    // A timer set with a callback carries it in lParam; it is called directly and the window's
    // procedure never sees the tick.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
        return 0;
    }
    if (!lpMsg->hwnd)
        return 0;
    return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

extern "C" UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    uElapse = std::max(uElapse, kMinimumTimerMs);
    // A timer without a window gets a fresh id whatever the caller passed, and that id is what
    // KillTimer needs later.
    if (!hWnd)
        nIDEvent = s_nextThreadTimer++;
    uint64_t due = CurrentHost().NowMs() + uElapse;
    // Setting a window's timer again under the same id replaces its period and callback and
    // restarts it, instead of adding a second one.
    for (Timer &t : s_timers) {
        if (t.hwnd == hWnd && t.id == nIDEvent) {
            t = {hWnd, nIDEvent, uElapse, lpTimerFunc, due};
            return hWnd ? 1 : nIDEvent;
        }
    }
    s_timers.push_back({hWnd, nIDEvent, uElapse, lpTimerFunc, due});
    return hWnd ? 1 : nIDEvent;
}

extern "C" BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    auto it = std::find_if(s_timers.begin(), s_timers.end(), [&](const Timer &t) {
        return t.hwnd == hWnd && t.id == uIDEvent;
    });
    if (it == s_timers.end())
        return FALSE;
    s_timers.erase(it);
    return TRUE;
}

extern "C" DWORD GetTickCount(void)
{
    // Keeps the low 32 bits, so the count returns to 0 after about 49.7 days; unsigned differences
    // stay right across that point.
    return DWORD(CurrentHost().NowMs());
}
