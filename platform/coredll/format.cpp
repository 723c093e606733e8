// The message formatter, for templates given as strings.
//
// Each call reads the template twice: first for what each insert number is
// taken as, so that the arguments are fetched in number order (a va_list
// only walks forward), then to write the output.
//
// Of what the platform offers, this much is here:
// - FORMAT_MESSAGE_FROM_STRING with a va_list and no width limit.
// - Inserts %1 to %99 (two digits at most: %100 is insert 10 and a 0),
//   plain (as !s!) or with one of the conversions !d! !u! !x!, taking a
//   32-bit int, and !s!, taking a UTF-16 string (NULL shows as "(null)").
//   A number below the highest one used but not used itself is stepped over
//   as one pointer-sized argument.  Inserted text is not converted.
// - %0 ends the output, %n is CR LF, %r a CR, %t a tab; '%' before any other
//   character gives that character (%% %! %. ...).  Each line break of the
//   template (LF, CR or CR LF) comes out as CR LF.
// Everything else fails with ERROR_INVALID_PARAMETER, as the platform fails
// what it does not know: any other flag (an argument array, ignoring
// inserts, a width limit, another source, an allocated buffer), in a
// conversion any flag, width, precision, size prefix or other type (narrow
// text among them), one insert number taken both as text and as a number, a
// lone '%' at the end, and inserts with no argument list.  An empty result
// reports ERROR_NO_WORK_DONE, output that does not fit
// ERROR_INSUFFICIENT_BUFFER with what fits written and NUL-terminated.

#include "coredll/coredll.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

constexpr int kMaxInsert = 99;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsKnownConversion(char16_t c)
{
    return c == u'd' || c == u'u' || c == u'x' || c == u's';
}

// Reads the template, calling text(units, count) for what it writes as it
// stands and insert(number, conversion) for each insert, in the template's
// order.  False for a template this formatter does not take.
template <typename Text, typename Insert>
bool ReadTemplate(const char16_t *t, Text text, Insert insert)
{
    static const char16_t kCrLf[] = u"\r\n";
    size_t i = 0;
    while (t[i]) {
        char16_t c = t[i];
        if (c == u'\r' || c == u'\n') {
            text(kCrLf, 2);
            i += (c == u'\r' && t[i + 1] == u'\n') ? 2 : 1;
            continue;
        }
        if (c != u'%') {
            size_t end = i + 1;
            while (t[end] && t[end] != u'%' && t[end] != u'\r' && t[end] != u'\n')
                ++end;
            text(t + i, end - i);
            i = end;
            continue;
        }
        char16_t next = t[i + 1];
        if (next == 0)
            return false;
        if (next == u'0')
            return true;
        if (!IsDigit(next)) {
            if (next == u'n')
                text(kCrLf, 2);
            else if (next == u'r')
                text(kCrLf, 1);
            else if (next == u't')
                text(u"\t", 1);
            else
                text(t + i + 1, 1);
            i += 2;
            continue;
        }
        i += 1;
        int number = t[i++] - u'0';
        if (IsDigit(t[i]))
            number = number * 10 + (t[i++] - u'0');
        char16_t conversion = u's';
        if (t[i] == u'!') {
            conversion = t[i + 1];
            if (!IsKnownConversion(conversion) || t[i + 2] != u'!')
                return false;
            i += 3;
        }
        insert(number, conversion);
    }
    return true;
}

// How an insert number is taken from the list.
enum class Kind : uint8_t { Unused, Number, Text };

Kind KindOf(char16_t conversion)
{
    return conversion == u's' ? Kind::Text : Kind::Number;
}

// Left unset until fetched: only the numbers a template uses are.
struct Argument {
    int number;
    const char16_t *text;
};

class Output {
public:
    // Room is kept for the terminating NUL.
    Output(LPWSTR buffer, DWORD size) : m_buffer(buffer), m_next(buffer), m_size(size), m_room(size > 0 ? size - 1 : 0) {}

    // Once the buffer is full, everything after is dropped.
    void Put(const char16_t *units, size_t length)
    {
        if (length > m_room) {
            m_full = true;
            length = m_room;
        }
        m_next = std::copy(units, units + length, m_next);
        m_room -= length;
    }

    bool Full() const { return m_full; }
    DWORD Length() const { return DWORD(m_next - m_buffer); }

    void Terminate()
    {
        if (m_size > 0)
            *m_next = 0;
    }

private:
    LPWSTR m_buffer;
    LPWSTR m_next;
    DWORD m_size;
    size_t m_room;
    bool m_full = false;
};

void PutInsert(Output &out, char16_t conversion, const Argument &arg)
{
    if (conversion == u's') {
        static const char16_t kNull[] = u"(null)";
        const char16_t *text = arg.text ? arg.text : kNull;
        out.Put(text, std::char_traits<char16_t>::length(text));
        return;
    }
    // Written from the end backwards.
    char16_t units[12];
    char16_t *const end = std::end(units);
    char16_t *digits = end;
    bool negative = conversion == u'd' && arg.number < 0;
    uint32_t value = negative ? 0u - uint32_t(arg.number) : uint32_t(arg.number);
    uint32_t base = conversion == u'x' ? 16 : 10;
    do {
        *--digits = u"0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    if (negative)
        *--digits = u'-';
    out.Put(digits, size_t(end - digits));
}

DWORD Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

} // namespace

extern "C" DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId,
                                DWORD dwLanguageId, LPWSTR lpBuffer, DWORD nSize,
                                va_list *Arguments)
{
    UNREFERENCED_PARAMETER(dwMessageId);
    UNREFERENCED_PARAMETER(dwLanguageId);
    if (dwFlags != FORMAT_MESSAGE_FROM_STRING || lpSource == nullptr || lpBuffer == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    auto templ = static_cast<const char16_t *>(lpSource);

    // What each insert number is taken as.
    Kind kinds[kMaxInsert + 1] = {};
    int highest = 0;
    bool clash = false;
    bool ok = ReadTemplate(
        templ, [](const char16_t *, size_t) {},
        [&](int number, char16_t conversion) {
            Kind kind = KindOf(conversion);
            clash = clash || (kinds[number] != Kind::Unused && kinds[number] != kind);
            kinds[number] = kind;
            highest = std::max(highest, number);
        });
    if (!ok || clash || (highest > 0 && Arguments == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);

    Argument args[kMaxInsert + 1];
    if (highest > 0) {
        // Copied, so that the caller's list is left where it was.
        va_list list;
        va_copy(list, *Arguments);
        for (int n = 1; n <= highest; ++n) {
            if (kinds[n] == Kind::Number)
                args[n].number = va_arg(list, int);
            else if (kinds[n] == Kind::Text)
                args[n].text = va_arg(list, const char16_t *);
            else
                (void)va_arg(list, uintptr_t);
        }
        va_end(list);
    }

    Output out(lpBuffer, nSize);
    ReadTemplate(
        templ, [&](const char16_t *units, size_t count) { out.Put(units, count); },
        [&](int number, char16_t conversion) { PutInsert(out, conversion, args[number]); });
    out.Terminate();
    if (out.Full())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (out.Length() == 0)
        return Fail(ERROR_NO_WORK_DONE);
    return out.Length();
}
