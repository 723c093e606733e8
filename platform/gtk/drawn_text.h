// What a window last drew, as text, for tests to read: written to the file
// that CELLORA_DRAWN_TEXT names after each frame, replacing it whole.  Unset,
// nothing is written.  Internal to the platform layer.
//
// One item a line, its kind first:
//   frame N                  frames drawn so far
//   title TEXT
//   view TEXT                each line of the view in sight, top to bottom
//   caret ROW COLUMN         when the caret is in sight
//   key left|right X Y W H LABEL   a soft key, in the window's pixels
//   box CAPTION / box-text TEXT / box-button X Y W H LABEL   a message box up
#ifndef CELLORA_GTK_DRAWN_TEXT_H
#define CELLORA_GTK_DRAWN_TEXT_H

#include <string>
#include <vector>

namespace platform::gtk {

struct TopWindow;

struct Drawn {
    std::vector<std::string> view;
    int caretRow = -1;
    int caretColumn = -1;
};

void WriteDrawn(const TopWindow &top, const Drawn &drawn);

} // namespace platform::gtk

#endif
