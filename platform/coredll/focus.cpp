// Keyboard focus, activation, the foreground window and finding a window.
#include "coredll/host.h"
#include "coredll/internal.h"

namespace platform {

namespace {

HWND s_focus;

} // namespace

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
    // The low bit asks for the window's owned windows to come forward too;
    // they are drawn over their owner, so bringing the owner is enough.
    HWND plain = reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hWnd) & ~UINT_PTR(1));
    Window *w = FromHandle(plain);
    if (!w)
        return CurrentHost().RaiseForeignWindow(plain);
    Window *root = RootWindow(w);
    Window *target = root;
    if (reinterpret_cast<UINT_PTR>(hWnd) & 1) {
        for (Window *t : TopLevelWindows()) {
            if (t->owner == root && !t->destroying)
                target = t; // the newest owned window, a message box say
        }
    }
    if (ActiveWindow() != target)
        Activate(target);
    CurrentHost().Raised(root->handle);
    MarkChanged();
    return TRUE;
}

extern "C" HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    for (Window *w : TopLevelWindows()) {
        if (w->destroying)
            continue;
        if (lpClassName && !EqualNoCase(w->cls->name, lpClassName))
            continue;
        if (lpWindowName && !EqualNoCase(w->text, lpWindowName))
            continue;
        return w->handle;
    }
    return CurrentHost().FindForeignWindow(lpClassName, lpWindowName);
}
