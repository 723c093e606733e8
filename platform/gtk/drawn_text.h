// What the window last drew, as text, for tests to read: written to the file
// that CELLORA_DRAWN_TEXT names after each frame, replacing it whole.  Unset,
// nothing is written.  Private to gtk/.
//
// The frame's text first, as every display writes it (FrameText), then a
// line for each thing drawn, each starting with '@' and its kind:
//   @frame N                  frames drawn so far
//   @title TEXT
//   @active 1|0               whether the window has the keyboard's focus
//   @banner TEXT              the banner over the view, when shown
//   @line TEXT                each line of the view in sight, top to bottom
//   @selection ROW FROM TO    the part of a line in sight that is selected
//   @caret ROW COLUMN         when the caret is in sight
//   @origin X Y LINE          the view's first line: where, and how tall
//   @thumb X Y W H            the scroll bar's thumb, when it is shown
//   @key left|right X Y W H LABEL   a soft key; LABEL empty for a blank one
//   @box-button X Y W H LABEL the message box's button
// Pixel places are in the window's (or the dialog's) surface.
#ifndef CELLORA_GTK_DRAWN_TEXT_H
#define CELLORA_GTK_DRAWN_TEXT_H

#include <string>

#include <gtk/gtk.h>

#include "seam/frame.h"

namespace platform::gtk {

// Bounds of widget in window's surface, as "X Y W H".
std::string SurfaceBounds(GtkWidget *widget, GtkWindow *window);
// Whether the file is asked for.
bool DrawnTextWanted();
// Writes text as the drawn-text file, whole.
void WriteDrawnText(const std::string &text);

} // namespace platform::gtk

#endif
