// The user's input, delivered as the handset's keypad and shell deliver it.
#include "seam/input.h"

#include <algorithm>

#include "find.h"
#include "seam/host.h"
#include "internal.h"
#include "text/utf.h"

namespace platform {

namespace {

// Focus comes first; the active window stands in when no control has it, so keys still arrive.
// Null when there is neither.
HWND KeyTarget()
{
    if (HWND focus = GetFocus())
        return focus;
    Window *active = ActiveWindow();
    return active ? active->handle : nullptr;
}

// The report view of the foreground window, or nullptr.
HWND ForegroundView()
{
    Window *top = ForegroundWindow();
    return top ? FindView(top->handle) : nullptr;
}

} // namespace

void PressKey(UINT vk, bool shift)
{
    Window *top = ForegroundWindow();
    if (!top)
        return;
    // A message box takes every key, soft keys included, so none reaches the window it covers.
    if (HWND box = GetMessageBox(top->handle)) {
        QueueInput(box, WM_KEYDOWN, vk, 1);
        return;
    }
    // Soft keys go to the bar, not to the focused control, and are dropped when there is no bar.
    if (vk == VK_F1 || vk == VK_F2) {
        if (Window *bar = FindSoftKeyBar(top))
            QueueInput(bar->handle, WM_KEYDOWN, vk, 1);
        return;
    }
    HWND target = KeyTarget();
    if (!target)
        return;
    // Shift held over the key goes in whole or not at all.
    if (shift && InputRoom() < 3)
        return;
    if (shift)
        QueueInput(target, WM_KEYDOWN, VK_SHIFT, 1);
    QueueInput(target, WM_KEYDOWN, vk, 1);
    if (shift)
        QueueInput(target, WM_KEYUP, VK_SHIFT, 1);
}

void TypeText(const std::u16string &text)
{
    HWND target = KeyTarget();
    if (!target)
        return;
    // Text beyond the queue's room is dropped. With room for 3 units and "ab" plus a surrogate
    // pair, the cut would split the pair, so n drops to 2.
    size_t n = std::min(text.size(), InputRoom());
    if (n < text.size() && n > 0 && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n]))
        --n; // half a character is none
    for (size_t i = 0; i < n; ++i)
        QueueInput(target, WM_CHAR, text[i], 1);
}

void PointerInView(Pointer what, int x, int y)
{
    HWND view = ForegroundView();
    if (!view)
        return;
    // Indexed by the value of Pointer, so the order here must match the enum's.
    static const UINT kMessages[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
    WPARAM held = what == Pointer::Release ? 0 : MK_LBUTTON;
    // Each coordinate travels in 16 bits. Unclamped, 40000 would arrive as -25536, on the opposite
    // side of the view; clamped, it arrives as 32767.
    auto clamp = [](int v) { return std::clamp(v, -32768, 32767); };
    QueueInput(view, kMessages[int(what)], held, MAKELPARAM(WORD(clamp(x)), WORD(clamp(y))));
}

void ScrollView(int lines)
{
    if (HWND view = ForegroundView(); view && lines)
        QueueInput(view, EM_LINESCROLL, 0, lines);
}

void SelectAll()
{
    if (HWND view = ForegroundView())
        QueueInput(view, EM_SETSEL, 0, -1);
}

std::u16string SelectedText()
{
    HWND view = ForegroundView();
    Window *w = FromHandle(view);
    if (!w)
        return {};
    DWORD start = 0, end = 0;
    // Sent, not queued, because the answer is needed here; input still waiting in the queue is not
    // yet reflected in it.
    SendMessageW(view, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The end is limited first, then the start to it, so substr cannot throw and the length cannot
    // wrap. For 5 units of text, 7 to 9 becomes 5 to 5, an empty string.
    end = std::min<DWORD>(end, DWORD(w->text.size()));
    start = std::min(start, end);
    return w->text.substr(start, end - start);
}

void SwitchAwayAndBack()
{
    Window *top = ForegroundWindow();
    if (!top)
        return;
    // The handle is kept, not the pointer: losing the focus runs window procedures, which may
    // destroy the window.
    HWND hwnd = top->handle;
    // Away: nothing of ours is active and nothing has the focus.
    Deactivate();
    SetFocus(nullptr);
    // Back.
    if (Window *again = FromHandle(hwnd))
        Activate(again);
}

bool RequestClose()
{
    Window *top = ForegroundWindow();
    // True means only that the request was queued; the window may still decline to close.
    return top && PostMessageW(top->handle, WM_CLOSE, 0, 0);
}

void AskToClose()
{
    if (!RequestClose())
        PostQuitMessage(0); // no window left to ask: end the loop itself
}

void ScreenSizeChanged()
{
    int cols = 0, rows = 0;
    CurrentHost().ScreenSize(cols, rows);
    // Handles are collected before any window is moved, since handling a move may create or
    // destroy windows and upset the list being walked. Owned windows keep their size.
    std::vector<HWND> tops;
    for (Window *w : TopLevelWindows()) {
        if (!w->owner && IsLive(w))
            tops.push_back(w->handle);
    }
    for (HWND top : tops) {
        Window *w = FromHandle(top);
        if (w && (w->rect.right - w->rect.left != cols || w->rect.bottom - w->rect.top != rows))
            MoveWindow(top, 0, 0, cols, rows, TRUE);
    }
}

void TextMetricsChanged()
{
    std::vector<HWND> windows;
    // A copy of the list, used as a stack: each live window adds its children, and a window that
    // is not live is skipped along with its subtree.
    std::vector<Window *> todo = TopLevelWindows();
    while (!todo.empty()) {
        Window *w = todo.back();
        todo.pop_back();
        if (!IsLive(w))
            continue;
        windows.push_back(w->handle);
        todo.insert(todo.end(), w->children.begin(), w->children.end());
    }
    for (HWND hwnd : windows) {
        // An earlier window's handler may have destroyed this one, so the handle is looked up
        // again.
        if (FromHandle(hwnd))
            SendMessageW(hwnd, WM_SETFONT, 0, TRUE);
    }
}

} // namespace platform
