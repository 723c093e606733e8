// Window objects behind the handles: shared by the core and the built-in
// controls (the edit control, the soft-key bar, the message box).  Hosts
// see the windows only through the frame (coredll/frame.h); the window
// host still reads them here until it draws frames.  Internal to the
// platform layer.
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

// nullptr for a handle that names no window of this process; a window
// being destroyed is still found (its WM_DESTROY may ask about it).
Window *FromHandle(HWND hwnd);
// A window that is not being destroyed: the one test of it.
inline bool IsLive(const Window *w) { return w && !w->destroying; }

// The state a built-in control's procedure made for a window of its class
// (in WM_CREATE): nullptr for a window of any other class, or before then.
template <typename State>
State *ControlStateOf(HWND hwnd, WNDPROC proc)
{
    Window *w = FromHandle(hwnd);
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
