#include "text/printable.h"

#include "text/utf.h"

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

// Characters that are not seen but change how the text around them is shown
// (bidirectional controls, zero-width characters, the other format
// characters) or break its line: Unicode's Cf, Zl and Zp.
bool IsFormat(char32_t c)
{
    static const struct {
        char32_t first, last;
    } kRanges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto &r : kRanges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

} // namespace

std::string Printable(std::string_view bytes)
{
    std::string out;
    while (!bytes.empty()) {
        char32_t c = 0;
        size_t length = Utf8Sequence(bytes, c);
        if (length == 0) {
            AppendEscaped(out, bytes.substr(0, 1));
            length = 1;
        } else if (IsControl(c) || IsFormat(c)) {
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
        if (char32_t s = ShownChar(c); s != c)
            shown[at] = char16_t(s); // a one-unit code point, as s is
    }
    return shown;
}

} // namespace platform
