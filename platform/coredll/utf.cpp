#include "coredll/utf.h"

namespace platform {

void AppendUtf8(std::string &out, std::u16string_view text, Breaks breaks)
{
    for (size_t i = 0; i < text.size();) {
        if (breaks == Breaks::CrLfAsLf && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i; // the LF that follows is written alone
            continue;
        }
        char32_t c = NextCodePoint(text, i);
        if (IsSurrogate(c))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC, for example, becomes E2 82 AC: four bits in the first byte, then six in each
            // of the other two.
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

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = (unsigned char)text[i];
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + extra < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= text.size() || ((unsigned char)text[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | ((unsigned char)text[i + k] & 0x3F);
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[extra] || c > 0x10FFFF || IsSurrogate(c)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += extra + 1;
    }
    return out;
}

void AppendUtf16(std::u16string &out, char32_t c)
{
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600 here, whose upper ten bits give D83D and lower ten DE00.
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
        // With "a" followed by E2 82 AC and a limit of 3, the lead byte is found at q = 1; 1 + 3
        // runs past 3, so only "a" is kept.
        return text.substr(0, q + length > limit ? q : limit);
    }
    // Reached with a limit of 0, or when only continuation bytes were met: a four-byte character
    // whose last three bytes they are ends exactly at the cut.
    return text.substr(0, limit);
}

} // namespace platform
