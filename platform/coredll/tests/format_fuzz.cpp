// libFuzzer target for the message formatter: arbitrary bytes as a UTF-16
// template, an arbitrary output size: once with every argument a text
// pointer, and once with small integers where no insert can take text.
//
// Input layout: two bytes of output size (little-endian, so up to 65535
// units), then the template's UTF-16 units (little-endian); a NUL is added.

#include "coredll/coredll.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

void Check(DWORD result, const std::vector<WCHAR> &out, DWORD size)
{
    // Never past the buffer, and terminated whenever there was output or
    // an attempt at it; a refused template leaves the buffer alone.
    if (size == 0)
        return;
    if (result >= size)
        __builtin_trap();
    if (result > 0 && out[result] != 0)
        __builtin_trap();
    if (result == 0 && GetLastError() == ERROR_INVALID_PARAMETER)
        return;
    bool terminated = false;
    for (DWORD k = 0; k < size && !terminated; ++k)
        terminated = out[k] == 0;
    if (!terminated)
        __builtin_trap();
}

DWORD Format(const WCHAR *templ, std::vector<WCHAR> &out, DWORD size, ...)
{
    va_list list;
    va_start(list, size);
    DWORD result = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, templ, 0, 0, out.data(), size, &list);
    va_end(list);
    return result;
}

// The template with 99 arguments, the k-th made by arg(k).
template <typename Arg>
DWORD FormatWith(const WCHAR *templ, std::vector<WCHAR> &out, DWORD size, Arg arg)
{
    return [&]<size_t... K>(std::index_sequence<K...>) {
        return Format(templ, out, size, arg(K)...);
    }(std::make_index_sequence<99>{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 2)
        return 0;
    DWORD size = DWORD(data[0]) | (DWORD(data[1]) << 8);
    data += 2;
    length -= 2;

    std::vector<WCHAR> templ(length / 2 + 1, 0);
    for (size_t k = 0; k + 1 < length; k += 2)
        templ[k / 2] = WCHAR(data[k] | (data[k + 1] << 8));

    // Exactly the requested size, so that the sanitizer sees any overrun.
    std::vector<WCHAR> out(size ? size : 1, 0xAAAA);

    // Every insert as a pointer to text, which also reads as an integer.
    static const char16_t kText[] = u"fuzz";
    DWORD result = FormatWith(templ.data(), out, size, [](size_t) { return kText; });
    Check(result, out, size);

    // Small integers, where no insert can take text: no 's' or 'S' anywhere
    // and every insert number followed by its own conversion.
    bool numericOnly = true;
    for (size_t k = 0; k + 1 < templ.size() && numericOnly; ++k) {
        WCHAR c = templ[k];
        if (c == u's' || c == u'S') {
            numericOnly = false;
        } else if (c == u'%' && templ[k + 1] >= u'1' && templ[k + 1] <= u'9') {
            size_t end = k + 2;
            if (templ[end] >= u'0' && templ[end] <= u'9')
                ++end;
            numericOnly = templ[end] == u'!';
        } else if (c == u'%') {
            ++k;  // "%%1" is no insert
        }
    }
    if (numericOnly) {
        result = FormatWith(templ.data(), out, size, [](size_t k) { return int(k * 37) - 1000; });
        Check(result, out, size);
    }
    return 0;
}
