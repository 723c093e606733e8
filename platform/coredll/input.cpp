// The user's input, delivered as the handset's keypad and shell deliver it.
#include "coredll/input.h"

#include "coredll/display.h"
#include "coredll/internal.h"

namespace platform {

namespace {

HWND SoftKeyBarOf(Window *top)
{
    for (Window *c : top->children) {
        if (ClassIs(c, u"menu_bar"))
            return c->handle;
    }
    return nullptr;
}

HWND KeyTarget()
{
    if (HWND focus = GetFocus())
        return focus;
    Window *active = ActiveWindow();
    return active ? active->handle : nullptr;
}

} // namespace

void PressKey(UINT vk)
{
    Window *top = ForegroundWindow();
    if (!top)
        return;
    if (HWND box = GetMessageBox(top->handle)) {
        PostMessageW(box, WM_KEYDOWN, vk, 1);
        return;
    }
    if (vk == VK_F1 || vk == VK_F2) {
        if (HWND bar = SoftKeyBarOf(top))
            PostMessageW(bar, WM_KEYDOWN, vk, 1);
        return;
    }
    if (HWND target = KeyTarget())
        PostMessageW(target, WM_KEYDOWN, vk, 1);
}

void TypeText(const std::u16string &text)
{
    HWND target = KeyTarget();
    if (!target)
        return;
    for (char16_t c : text)
        PostMessageW(target, WM_CHAR, c, 1);
}

void SwitchAwayAndBack()
{
    Window *top = ForegroundWindow();
    if (!top)
        return;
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
    return top && PostMessageW(top->handle, WM_CLOSE, 0, 0);
}

} // namespace platform
