#include "coredll/utf.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Eight units as one vector, and the eight bytes they narrow to.
using EightUnits = uint16_t __attribute__((vector_size(16)));
using EightBytes = uint8_t __attribute__((vector_size(8)));

// The CR of a CR LF, which a log leaves out.
bool IsCrOfCrLf(std::u16string_view text, size_t i)
{
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
}

// Of eight ASCII bytes read as a little-endian word, those holding a CR: the
// top bit of each is set, the lowest such exactly (a borrow can only mark
// bytes above it).  0 when none is a CR.
uint64_t CrBytes(uint64_t bytes)
{
    uint64_t x = bytes ^ 0x0D0D0D0D0D0D0D0Du;
    return (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
}

} // namespace

void AppendUtf8(std::string &out, std::u16string_view text, Breaks breaks)
{
    const bool lfOnly = breaks == Breaks::CrLfAsLf;
    // Sized for the worst case, three bytes a unit, then cut to what was
    // written: one allocation and no per-byte bookkeeping.
    size_t at = out.size();
    out.resize(at + text.size() * 3);
    char *p = out.data() + at;
    for (size_t i = 0; i < text.size(); ++i) {
        if constexpr (std::endian::native == std::endian::little) {
            // Eight ASCII units at a time: the report is nearly all ASCII.
            while (i + 8 <= text.size()) {
                EightUnits units;
                std::memcpy(&units, text.data() + i, sizeof units);
                uint64_t halves[2];
                std::memcpy(halves, &units, sizeof halves);
                if ((halves[0] | halves[1]) & 0xFF80FF80FF80FF80u)
                    break;
                EightBytes narrowed = __builtin_convertvector(units, EightBytes);
                uint64_t bytes;
                std::memcpy(&bytes, &narrowed, sizeof bytes);
                std::memcpy(p, &bytes, sizeof bytes);
                if (uint64_t crs = lfOnly ? CrBytes(bytes) : 0) {
                    // Kept up to the first CR, which is then seen to alone.
                    size_t before = std::countr_zero(crs) / 8;
                    p += before;
                    i += before;
                    break;
                }
                p += 8;
                i += 8;
            }
            if (i == text.size())
                break;
        }
        char32_t c = text[i];
        if (c < 0x80) {
            if (lfOnly && IsCrOfCrLf(text, i))
                continue;
            *p++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            // Two units make these four bytes: still within three a unit.
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = char(0x80 | (c & 0x3F));
    }
    out.resize(size_t(p - out.data()));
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
        if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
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
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
        out += char16_t(c);
    }
}

} // namespace platform
