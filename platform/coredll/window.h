// Window objects behind the handles: shared by the core and the built-in
// controls (the edit control, the soft-key bar, the message box).  Hosts
// see the windows only through the frame (coredll/frame.h).  Internal to
// the platform layer.
#ifndef CELLORA_COREDLL_WINDOW_H
#define CELLORA_COREDLL_WINDOW_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coredll/coredll.h"

namespace platform {

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    bool system = false; // built-in class: "edit", the soft-key bar, the message box
};

// Per-class state of a built-in control; the class's procedure owns it.
struct ControlState {
    virtual ~ControlState() = default;
};

struct Window {
    HWND handle = nullptr;
    WindowClass *cls = nullptr;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};          // in the parent's client coordinates (the screen's for top-level)
    Window *parent = nullptr;
    Window *owner = nullptr;
    std::vector<Window *> children;
    UINT_PTR id = 0;      // child id (the hMenu of CreateWindowExW)
    HINSTANCE instance = nullptr;
    bool destroying = false;
    std::unique_ptr<ControlState> control;
};

// nullptr for a handle that names no live window of this process: one
// destroyed, or on its way out, is not found.
Window *FromHandle(HWND hwnd);
// Also a window on its way out, which still answers for itself until it
// has gone: the messages of its destruction reach it, and its text, its
// place and its parent can be read.  Nothing new is done to it.
Window *FromHandleOrDestroying(HWND hwnd);
// A window that is not being destroyed, for the windows met in the tree
// rather than looked up by handle.
inline bool IsLive(const Window *w) { return w && !w->destroying; }

// The state a built-in control's procedure made for a window of its class
// (in WM_CREATE): nullptr for a window of any other class, or before then.
template <typename State>
State *ControlStateOf(HWND hwnd, WNDPROC proc)
{
    Window *w = FromHandleOrDestroying(hwnd);
    return w && w->cls->proc == proc ? static_cast<State *>(w->control.get()) : nullptr;
}

// Top-level windows, oldest first.
const std::vector<Window *> &TopLevelWindows();
// The top-level window the user sees in front, or nullptr.
Window *ForegroundWindow();
bool IsVisible(const Window *w);

// Everything the display shows goes through here: a counter that moves on
// every change that may need a redraw or a new log of the view.
void MarkChanged();
unsigned long ChangeCount();

// Registers a built-in class of the platform ("edit", the soft-key bar...).
void RegisterSystemClass(const char16_t *name, WNDPROC proc);

} // namespace platform

#endif
