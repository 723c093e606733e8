// The user's input as the host delivers it.  Internal to the platform layer.
#ifndef CELLORA_COREDLL_INPUT_H
#define CELLORA_COREDLL_INPUT_H

#include <string>

#include "coredll/coredll.h"

namespace platform {

// A key press on the keypad.  VK_F1 and VK_F2 are the soft keys: they go to
// the message box if one is up (F1 is its OK), else to the soft-key bar of
// the foreground window.  Every other key goes to the focus window as
// WM_KEYDOWN followed, for VK_RETURN and VK_BACK, by its WM_CHAR.
void PressKey(UINT vk);
// Each UTF-16 unit as WM_CHAR to the focus window.
void TypeText(const std::u16string &text);
// The user switches to another program and back: WM_ACTIVATE inactive,
// then active, to the foreground window.
void SwitchAwayAndBack();
// The platform asks the foreground top-level window to close (WM_CLOSE,
// posted).  False when there is no window to ask.
bool RequestClose();

} // namespace platform

#endif
