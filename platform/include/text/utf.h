// UTF-16 <-> UTF-8 for the host's edges (terminal, scripts, sockets).
#ifndef CELLORA_TEXT_UTF_H
#define CELLORA_TEXT_UTF_H

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// A control character (C0, DEL, C1): never text to show or type as it is.
constexpr bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// The code point at text[i], with i moved past it: a surrogate pair is one
// code point, an unpaired surrogate comes back as it is.
inline char32_t NextCodePoint(std::u16string_view text, size_t &i)
{
    char32_t c = text[i++];
    if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i]))
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

// Unpaired surrogates and malformed bytes become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Line breaks as they are, or each CR LF written as LF (a lone CR stays).
enum class Breaks { AsTheyAre, CrLfAsLf };
void AppendUtf8(std::string &out, std::u16string_view text, Breaks breaks = Breaks::AsTheyAre);
// Each byte that starts no well-formed sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);
// The length of the well-formed UTF-8 sequence at the start of s (shortest
// form, no surrogate, at most U+10FFFF), with its code point in c; 0 when
// there is none.  The one decoder of UTF-8 here.
size_t Utf8Sequence(std::string_view s, char32_t &c);
// One code point, as one unit or a surrogate pair.
void AppendUtf16(std::u16string &out, char32_t c);
// The longest start of text of at most limit bytes that does not end inside
// a UTF-8 character; FromUtf8 reads it and the rest apart as it reads them
// together.
std::string_view Utf8Prefix(std::string_view text, size_t limit);

} // namespace platform

#endif
