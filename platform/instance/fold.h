// Class names and titles compare without regard to case: both sides are
// mapped to upper case one character at a time, as the C library's UTF-8
// locale maps them (only ASCII when that locale is missing).
#ifndef CELLORA_INSTANCE_FOLD_H
#define CELLORA_INSTANCE_FOLD_H

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Code points, upper-cased; unpaired surrogates are kept as they are.
std::u32string FoldCase(std::u16string_view text);

// The file name part for a folded class: 16 hex digits of a 64-bit hash.
std::string ClassKey(const std::u32string &folded);

} // namespace platform

#endif
