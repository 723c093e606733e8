/*
 * Converts text between UTF-16 and UTF-8 and cuts UTF-8 at a byte limit. Decoding walks the input
 * through Utf8Sequence, which judges one character at a time, and passes each result to
 * AppendUtf16. Malformed input doesn't stop a conversion: U+FFFD takes its place.
 */
#include "text/utf.h"

namespace platform {

void AppendUtf8(std::string &out, std::u16string_view text, Breaks breaks)
{
    for (size_t i = 0; i < text.size();) {
        // A CR with no LF after it in this same text is kept, even when a later call appends the
        // LF.
        if (breaks == Breaks::CrLfAsLf && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i; // the LF that follows is written alone
            continue;
        }
        char32_t c = NextCodePoint(text, i);
        // Encoded as it is, a half pair would give three bytes that Utf8Sequence refuses.
        if (IsSurrogate(c))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    AppendUtf8(out, text);
    return out;
}

// Returns 0 for empty, cut short or malformed input; c may then hold a partial value, so check the
// length first.
size_t Utf8Sequence(std::string_view s, char32_t &c)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty())
        return 0;
    unsigned char b = byte(0);
    size_t length;
    char32_t min;
    if (b < 0x80)
        return c = b, 1;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2, c = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3, c = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4, c = b & 0x07, min = 0x10000;
    else
        return 0;
    if (s.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 decodes to 0, below the 0x800 that needs
    // three bytes.
    if (c < min || c > 0x10FFFF || IsSurrogate(c))
        return 0;
    return length;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        size_t length = Utf8Sequence(text, c);
        if (length == 0) {
            out += u'\uFFFD';
            // Only one byte is skipped, so E2 82 78 becomes two U+FFFD and then "x".
            length = 1;
        } else {
            AppendUtf16(out, c);
        }
        text.remove_prefix(length);
    }
    return out;
}

void AppendUtf16(std::u16string &out, char32_t c)
{
    if (c >= 0x10000) {
        // For example, 0x1F50B leaves 0xF50B, giving D83D and DD0B.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
        out += char16_t(c);
    }
}

std::string_view Utf8Prefix(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // Only a character that starts in the last three bytes can run past the
    // cut; the last byte that is not a continuation byte tells.
    for (size_t q = limit; q > 0 && limit - q < 3;) {
        unsigned char b = static_cast<unsigned char>(text[--q]);
        if ((b & 0xC0) == 0x80)
            continue;
        size_t length = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
        // With E2 82 AC after "a" and a limit of 3, q is 1 and 1 + 3 passes the limit, so only "a"
        // stays.
        return text.substr(0, q + length > limit ? q : limit);
    }
    return text.substr(0, limit);
}

} // namespace platform
