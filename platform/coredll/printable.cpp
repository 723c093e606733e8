#include "coredll/printable.h"

#include "coredll/utf.h"

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence at the start of s, and its
// code point; 0 when it is not one.
size_t Sequence(std::string_view s, char32_t &c)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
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
    if (c < min || c > 0x10FFFF || IsSurrogate(c))
        return 0;
    return length;
}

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
        size_t length = Sequence(bytes, c);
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

} // namespace platform
