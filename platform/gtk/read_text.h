// The report as a screen reader reads it: in characters (code points), as the
// toolkit's text interface counts them, with each CR LF one line break; and
// the ranges it reads by.  Private to gtk/.
#ifndef CELLORA_GTK_READ_TEXT_H
#define CELLORA_GTK_READ_TEXT_H

#include <cstddef>
#include <string>

#include "seam/frame.h"

namespace platform::gtk {

struct ReadText {
    std::u32string text;
    size_t caret = 0;
    size_t selFrom = 0, selTo = 0; // equal when nothing is selected

    bool operator==(const ReadText &) const = default;
};

// The view's whole text, its caret and its selection.
ReadText ReadTextOf(const FrameView &view);

// A character; a word with the spaces after it; a line with its break (a
// sentence and a paragraph are read as lines: the report says one thing
// a line).
enum class ReadBy { Character, Word, Line };

// The range [start, end) of the kind given around offset.
void RangeAt(const std::u32string &text, size_t offset, ReadBy by, size_t &start, size_t &end);

// What a screen reader says first, on the report's focus and after a
// refresh: the report's first line (the battery level) and the first line
// after it that tells a time left, as the view's text has them, without
// the spaces around them; empty for an empty report.
std::string ReportSummary(const FrameView &view);

} // namespace platform::gtk

#endif
