// The multi-line edit control ("edit"): its view as the frame takes it, and
// the word-wrap rule it lays text out by, which a display may use for text of
// its own (the message box's).  Private to coredll/.
#ifndef CELLORA_COREDLL_EDIT_H
#define CELLORA_COREDLL_EDIT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "coredll/coredll.h"

namespace platform {

// One line on screen: a run of the text, without the line break that ends it.
struct EditLine {
    size_t start = 0;
    size_t length = 0;
};

// Text laid out in lines at most `width` wide, as the host measures text.  A
// line ends at CR LF and, with anyBreak, at a lone CR or LF as well.  A long
// line wraps after the last space that fits, or at the edge when a word is
// wider than the line; the space it wraps at belongs to neither line, so no
// line starts with the space that broke it.  The edit control and the
// message box both lay text out so.
std::vector<EditLine> LayOutText(std::u16string_view text, int width, bool anyBreak);

// The control laid out at its own size, in the host's units: long lines
// wrapped at the right edge (less the scroll bar's width), a new line only
// at CR LF as on the handset.
struct EditView {
    std::u16string text;
    size_t selStart = 0;        // the selection, selStart <= selEnd
    size_t selEnd = 0;
    size_t caret = 0;           // at one end of it
    std::vector<EditLine> lines;
    int firstVisible = 0;       // first line shown, kept so the caret is in sight
    int visibleRows = 0;        // whole lines the control has room for
    int textWidth = 0;          // room for text, the scroll bar beside it
    int caretLine = 0;
    int caretX = 0;             // from the start of its line
    bool vscroll = false;
};

// False when hwnd is not an edit control.
bool GetEditView(HWND hwnd, EditView &view);

void RegisterEditClass();

} // namespace platform

#endif
