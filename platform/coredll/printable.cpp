/*
 * Makes bytes and text fit to show: Printable keeps well-formed UTF-8 as it is and writes the
 * bytes of control characters and broken sequences as hex escapes, while ShownText puts one
 * visible mark in place of one unit, so the length stays the same.
 */
#include "coredll/printable.h"

#include "coredll/utf.h"

namespace platform {

namespace {

void AppendEscaped(std::string &out, std::string_view bytes)
{
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

} // namespace

std::string Printable(std::string_view bytes)
{
    std::string out;
    while (!bytes.empty()) {
        char32_t c = 0;
        size_t length = Utf8Sequence(bytes, c);
        // A byte that starts no sequence is escaped by itself, so the loop still moves on.
        if (length == 0) {
            AppendEscaped(out, bytes.substr(0, 1));
            length = 1;
        } else if (IsControl(c)) {
            AppendEscaped(out, bytes.substr(0, length));
        } else {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return out;
}

std::u16string ShownText(std::u16string_view text)
{
    std::u16string shown(text);
    for (size_t i = 0; i < shown.size();) {
        size_t at = i;
        char32_t c = NextCodePoint(shown, i);
        if (IsControl(c))
            shown[at] = u'\u00B7';
        else if (IsSurrogate(c))
            shown[at] = u'\uFFFD';
    }
    return shown;
}

} // namespace platform
