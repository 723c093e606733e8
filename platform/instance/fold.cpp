#include "instance/fold.h"

#include <locale.h>
#include <wctype.h>

#include <cstdio>

namespace platform {

namespace {

locale_t UnicodeLocale()
{
    // Made once and never freed: towupper_l must not depend on whatever
    // global locale the program has set.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

char32_t Upper(char32_t c)
{
    // ASCII needs no locale, and class names and titles mostly are ASCII.
    if (c >= 0x80) {
        if (locale_t locale = UnicodeLocale())
            return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
    }
    return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
}

} // namespace

std::u32string FoldCase(std::u16string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(Upper(c));
    }
    return out;
}

std::string ClassKey(const std::u32string &folded)
{
    // FNV-1a: a stable, well-spread name; the answerer still compares the
    // class itself, so a collision costs nothing but a shared lock.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char32_t c : folded) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (static_cast<uint32_t>(c) >> shift) & 0xff;
            hash *= 0x100000001b3ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace platform
