// What the core's own files share among themselves.
#ifndef CELLORA_COREDLL_INTERNAL_H
#define CELLORA_COREDLL_INTERNAL_H

#include <memory>
#include <string_view>

#include "seam/copies.h"
#include "text/fold.h"
#include "seam/frame.h"
#include "window.h"

namespace platform {

bool ClassIs(const Window *w, std::u16string_view name);

// The root owner of a top-level window (itself when unowned), or the
// top-level window a child belongs to.
Window *RootWindow(Window *w);
bool IsDescendant(const Window *w, const Window *ancestor);
// Where a window's rectangle starts in the client area of an ancestor.
POINT OriginIn(const Window *w, const Window *ancestor);

// Non-client lines of a top-level window, in the host's units: the title
// at the top and the soft-key bar at the bottom.
LONG TitleHeight();
LONG BarHeight();

// The soft-key bar among a top-level window's children, which answers the
// frame's question; with keys, its two keys as it answered.
Window *FindSoftKeyBar(Window *top, FrameKey *keys = nullptr);

// The copies in other processes, or nullptr.
OtherCopies *CurrentOtherCopies();

// Windows brought to the front so far (see Frame::raises).
unsigned long RaiseCount();

// Classes: found by name, ignoring case; the built-in ones registered on
// first use.
WindowClass *FindClass(LPCWSTR name, HINSTANCE instance);

// A window going away takes the focus with it if it or a child has it.
void ForgetFocusWithin(Window *w);

// Activation: WM_ACTIVATE to the window losing it and the one gaining it.
void Activate(Window *w);
Window *ActiveWindow();
void Deactivate();

// Whether Shift was held for the key message being handled.
bool ShiftIsDown();

// Timers and queued messages die with their window.
void ForgetWindowMessages(HWND hwnd);

// The user's input, queued behind whatever is posted (see
// kQueuedInputLimit): false, and nothing queued, when the queue is full.
bool QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// How many more input messages the queue takes.
size_t InputRoom();

// The window table: a window gets its handle when added (nullptr when the
// table is full), and once removed its handle names nothing; the window
// itself is freed only once no call into it is under way.
HWND AddWindow(std::unique_ptr<Window> window);
void RemoveWindow(HWND hwnd);
void EnterCall();
void LeaveCall();

// Sends to a window already looked up: its class's procedure, called with
// the destroyed windows kept meanwhile.
inline LRESULT CallProcedure(const Window *w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    EnterCall();
    LRESULT result = w->cls->proc(hwnd, msg, wParam, lParam);
    LeaveCall();
    return result;
}

} // namespace platform

#endif
