// Bytes from outside (a script, a path, another process) made safe to put in
// a message for the user, and text as a display draws it.
#ifndef CELLORA_TEXT_PRINTABLE_H
#define CELLORA_TEXT_PRINTABLE_H

#include <string>
#include <string_view>

#include "text/utf.h"

namespace platform {

// Printable UTF-8 as it is; control characters (C0, DEL, C1), format
// characters (bidirectional controls, zero-width characters and the rest of
// Unicode's Cf), the line and paragraph separators, and bytes that are not
// part of well-formed UTF-8 written as \xNN, one per byte.
std::string Printable(std::string_view bytes);

// Text as every display draws it: a control character (C0, DEL, C1) as a
// middle dot and half a surrogate pair as U+FFFD, unit for unit, so that
// offsets into the text still hold.  What a display can't draw beyond that
// (a glyph its font or locale lacks) is its own to stand in for.
std::u16string ShownText(std::u16string_view text);
// The same for one code point (one that NextCodePoint gave).
constexpr char32_t ShownChar(char32_t c)
{
    return IsControl(c) ? U'\u00B7' : IsSurrogate(c) ? U'\uFFFD' : c;
}

} // namespace platform

#endif
