// What a host's display reads of the windows to show them: the report
// view and the message box.  The soft-key bar's labels come from aygshell
// (aygshell/softkeys.h).  Internal to the platform layer.
#ifndef CELLORA_COREDLL_DISPLAY_H
#define CELLORA_COREDLL_DISPLAY_H

#include <string>

#include "coredll/coredll.h"

namespace platform {

// The first edit control among a window's children: the report view the
// display shows.  nullptr if none.
HWND FindView(HWND topLevel);

// A view's text as a log writes it: UTF-8, CR LF as LF, the last line
// ended, then one empty line.
std::string ViewTextForLog(HWND view);

// The modal message box owned by a window (nullptr if none is up), with its
// caption and text.
HWND GetMessageBox(HWND owner);
bool GetMessageBoxText(HWND box, std::u16string &caption, std::u16string &text);
// The box's type as MessageBoxW was given it (its icon: MB_ICONERROR...).
UINT GetMessageBoxType(HWND box);

} // namespace platform

#endif
