// What the core's own files share among themselves.
#ifndef CELLORA_COREDLL_INTERNAL_H
#define CELLORA_COREDLL_INTERNAL_H

#include <string_view>

#include "coredll/window.h"

namespace platform {

// Window names compare without regard to case, as the platform does.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
bool ClassIs(const Window *w, std::u16string_view name);

// The root owner of a top-level window (itself when unowned), or the
// top-level window a child belongs to.
Window *RootWindow(Window *w);
bool IsDescendant(const Window *w, const Window *ancestor);

// Classes: found by name, ignoring case; the built-in ones registered on
// first use.
WindowClass *FindClass(LPCWSTR name, HINSTANCE instance);

// A window going away takes the focus with it if it or a child has it.
void ForgetFocusWithin(Window *w);

// Activation: WM_ACTIVATE to the window losing it and the one gaining it.
void Activate(Window *w);
Window *ActiveWindow();
void Deactivate();

// Timers and queued messages die with their window.
void ForgetWindowMessages(HWND hwnd);

// Destroyed windows are freed only once no call into them is under way.
// Inline, as FromHandle is: every message passes through here.
extern int g_callDepth;
void FreeDestroyed();
[[gnu::always_inline]] inline void EnterCall() { ++g_callDepth; }
[[gnu::always_inline]] inline void LeaveCall()
{
    if (--g_callDepth == 0)
        FreeDestroyed();
}

// Sends to a window already looked up: its class's procedure, called with
// the destroyed windows kept meanwhile.
[[gnu::always_inline]] inline LRESULT CallProcedure(const Window *w, HWND hwnd, UINT msg, WPARAM wParam,
                                                    LPARAM lParam)
{
    EnterCall();
    LRESULT result = w->cls->proc(hwnd, msg, wParam, lParam);
    LeaveCall();
    return result;
}

} // namespace platform

#endif
