// The report view's drawing area.  With GTK 4.14 and later it also gives a
// screen reader the report's text through the toolkit's text interface, so
// that the reader can read it by line, word or character, from the caret;
// before 4.14 the toolkit has no such interface and the area is a plain
// drawing area.  Private to gtk/.
#ifndef CELLORA_GTK_REPORT_AREA_H
#define CELLORA_GTK_REPORT_AREA_H

#include <gtk/gtk.h>

#include "seam/frame.h"

namespace platform::gtk {

// A new drawing area with the accessible role of a text box.
GtkWidget *NewReportArea();
// The text, caret and selection the area gives a screen reader: the
// view's whole text, each CR LF one line break.
void TellReportText(GtkWidget *area, const FrameView &view);

} // namespace platform::gtk

#endif
