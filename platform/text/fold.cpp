#include "text/fold.h"

#include <locale.h>
#include <wctype.h>

#include "text/utf.h"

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
    for (size_t i = 0; i < text.size();)
        out.push_back(Upper(NextCodePoint(text, i)));
    return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (Upper(NextCodePoint(a, i)) != Upper(NextCodePoint(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

} // namespace platform
