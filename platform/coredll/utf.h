// UTF-16 <-> UTF-8 for the host's edges (terminal, scripts, sockets).
// Internal to the platform layer.
#ifndef CELLORA_COREDLL_UTF_H
#define CELLORA_COREDLL_UTF_H

#include <string>
#include <string_view>

namespace platform {

// Unpaired surrogates and malformed bytes become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Line breaks as they are, or each CR LF written as LF (a lone CR stays).
enum class Breaks { AsTheyAre, CrLfAsLf };
void AppendUtf8(std::string &out, std::u16string_view text, Breaks breaks = Breaks::AsTheyAre);
std::u16string FromUtf8(std::string_view text);
// One code point, as one unit or a surrogate pair.
void AppendUtf16(std::u16string &out, char32_t c);

} // namespace platform

#endif
