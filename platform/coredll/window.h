// Window objects behind the handles: shared by the core, the controls and
// the host's display.  Internal to the platform layer.
#ifndef CELLORA_COREDLL_WINDOW_H
#define CELLORA_COREDLL_WINDOW_H

#include <bit>
#include <cstdint>
#include <memory>
#include <span>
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

// Handles are numbered from the first, a step apart; bit 0 stays clear, as
// callers may set it as a flag.  Every window sits in the slot of its
// handle's serial number; handles are never reused, so a slot is empty for
// good once its window goes.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr int kHandleShift = 2;
constexpr uintptr_t kHandleStep = uintptr_t(1) << kHandleShift;
extern std::span<Window *const> g_windowSlots;

// A handle's serial number, its slot.  Rotated, the bits of a handle off the
// step land on top: its serial, as that of one below the first, lies past
// every slot.
[[gnu::always_inline]] inline size_t SerialOf(HWND hwnd)
{
    return std::rotr(reinterpret_cast<uintptr_t>(hwnd) - kFirstHandle, kHandleShift);
}

// nullptr for a handle that names no live window of this process.  Every
// message looks its window up, most more than once, hence inline.
[[gnu::always_inline]] inline Window *FromHandle(HWND hwnd)
{
    size_t serial = SerialOf(hwnd);
    return serial < g_windowSlots.size() ? g_windowSlots[serial] : nullptr;
}

// Top-level windows, oldest first.
const std::vector<Window *> &TopLevelWindows();
// The top-level window the user sees in front, or nullptr.
Window *ForegroundWindow();
bool IsVisible(const Window *w);

// Everything the display shows goes through here: a counter that moves on
// every change that may need a redraw or a new log of the view.
extern unsigned long g_changes;
[[gnu::always_inline]] inline void MarkChanged() { ++g_changes; }
inline unsigned long ChangeCount() { return g_changes; }

// Registers a built-in class of the platform ("edit", the soft-key bar...).
void RegisterSystemClass(const char16_t *name, WNDPROC proc);

} // namespace platform

#endif
