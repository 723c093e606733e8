// Class names and titles compare without regard to case, here and across
// processes alike: both sides are mapped to upper case one character at a
// time, as the C library's UTF-8 locale maps them (only ASCII when that
// locale is missing).
#ifndef CELLORA_TEXT_FOLD_H
#define CELLORA_TEXT_FOLD_H

#include <string>
#include <string_view>

namespace platform {

// Code points, upper-cased; unpaired surrogates are kept as they are.
std::u32string FoldCase(std::u16string_view text);

bool EqualNoCase(std::u16string_view a, std::u16string_view b);

} // namespace platform

#endif
