// The multi-line edit control ("edit"): what the display needs to draw it.
// Internal to the platform layer.
#ifndef CELLORA_COREDLL_EDIT_H
#define CELLORA_COREDLL_EDIT_H

#include <cstddef>
#include <string>
#include <vector>

#include "coredll/coredll.h"

namespace platform {

// One line on screen: a run of the text, without the CR LF that ends it.
struct EditLine {
    size_t start = 0;
    size_t length = 0;
};

// The control laid out at its own size: one UTF-16 unit a cell, long lines
// wrapped at the right edge (less one column for the scroll bar), a new line
// only at CR LF as on the handset.
struct EditView {
    std::u16string text;
    size_t selStart = 0;
    size_t selEnd = 0;          // the caret sits at selEnd
    std::vector<EditLine> lines;
    int firstVisible = 0;       // first line shown, kept so the caret is in sight
    int visibleRows = 0;
    int textColumns = 0;        // columns for text (the scroll bar takes one more)
    int caretLine = 0;
    int caretColumn = 0;
    bool vscroll = false;
};

// False when hwnd is not an edit control.
bool GetEditView(HWND hwnd, EditView &view);

void RegisterEditClass();

} // namespace platform

#endif
