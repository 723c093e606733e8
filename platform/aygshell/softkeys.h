// The soft-key bar's labels as the window host reads them until it draws
// frames (the frame asks the bar itself, with WM_PLATFORM_SOFTKEYS).
// Internal to the platform layer.
#ifndef CELLORA_AYGSHELL_SOFTKEYS_H
#define CELLORA_AYGSHELL_SOFTKEYS_H

#include <string>

#include "coredll/coredll.h"

namespace platform {

// The soft-key bar of a top-level window: its two labels.  False if none.
bool GetSoftKeyLabels(HWND topLevel, std::u16string &left, std::u16string &right);

} // namespace platform

#endif
