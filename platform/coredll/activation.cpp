// Activation and the keyboard focus: which top-level window is active, the
// foreground window the user sees, and which window gets the keys.
#include "seam/copies.h"
#include "internal.h"

namespace platform {

namespace {

HWND s_active;
HWND s_focus;
unsigned long s_raises;

} // namespace

void Activate(Window *w)
{
    HWND old = s_active;
    HWND now = w ? w->handle : nullptr;
    if (old == now)
        return;
    s_active = now;
    if (old && IsWindow(old))
        SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(now));
    if (now && s_active == now && IsWindow(now))
        SendMessageW(now, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    MarkChanged();
}

unsigned long RaiseCount()
{
    return s_raises;
}

void Deactivate()
{
    Activate(nullptr);
}

Window *ActiveWindow()
{
    return FromHandle(s_active);
}

Window *ForegroundWindow()
{
    if (Window *active = RootWindow(ActiveWindow()))
        return active;
    const std::vector<Window *> &tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (!(*it)->owner && IsVisible(*it))
            return *it;
    }
    return nullptr;
}

void ForgetFocusWithin(Window *w)
{
    Window *focus = FromHandle(s_focus);
    if (focus && IsDescendant(focus, w))
        s_focus = nullptr;
}

} // namespace platform

using namespace platform;

extern "C" HWND SetFocus(HWND hWnd)
{
    HWND previous = s_focus;
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hWnd == s_focus)
        return previous;
    s_focus = hWnd;
    if (previous && IsWindow(previous))
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && s_focus == hWnd)
        SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    MarkChanged();
    return previous;
}

extern "C" HWND GetFocus(void)
{
    return IsWindow(s_focus) ? s_focus : nullptr;
}

extern "C" HWND GetActiveWindow(void)
{
    Window *w = ActiveWindow();
    return w ? w->handle : nullptr;
}

extern "C" BOOL SetForegroundWindow(HWND hWnd)
{
    // Owned windows are drawn over their owner, so bringing the owner
    // brings them; the flag says which of them is made active.
    HWND plain = WithoutOwnedFlag(hWnd);
    Window *w = FromHandle(plain);
    if (!w) {
        OtherCopies *copies = CurrentOtherCopies();
        return copies ? copies->Raise(plain) : FALSE;
    }
    Window *root = RootWindow(w);
    Window *target = root;
    if (AsksForOwnedWindows(hWnd)) {
        for (Window *t : TopLevelWindows()) {
            if (t->owner == root && IsLive(t))
                target = t; // the newest owned window, a message box say
        }
    }
    if (ActiveWindow() != target)
        Activate(target);
    ++s_raises;
    MarkChanged();
    return TRUE;
}
