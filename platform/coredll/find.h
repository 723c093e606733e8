// The report view and the message box as the core finds them, for the frame
// (coredll/frame.h) and the input that goes to them.  Private to coredll/.
#ifndef CELLORA_COREDLL_FIND_H
#define CELLORA_COREDLL_FIND_H

#include <string>

#include "coredll/coredll.h"

namespace platform {

// The first edit control among a window's children: the report view the
// display shows.  nullptr if none.
HWND FindView(HWND topLevel);

// The modal message box owned by a window (nullptr if none is up), with its
// caption and text.
HWND GetMessageBox(HWND owner);
bool GetMessageBoxText(HWND box, std::u16string &caption, std::u16string &text);
// The box's type as MessageBoxW was given it (its icon: MB_ICONERROR...).
UINT GetMessageBoxType(HWND box);

} // namespace platform

#endif
