// What a host's display reads of the soft-key bar.  Internal to the
// platform layer.
#ifndef CELLORA_AYGSHELL_SOFTKEYS_H
#define CELLORA_AYGSHELL_SOFTKEYS_H

#include <string>

#include "coredll/coredll.h"

namespace platform {

// The soft-key bar of a top-level window: its two labels.  False if none.
bool GetSoftKeyLabels(HWND topLevel, std::u16string &left, std::u16string &right);

} // namespace platform

#endif
