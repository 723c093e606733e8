// The message formatter, for templates given as strings.
//
// A template is read once into pieces (literal text, source line breaks and
// inserts); the inserts' conversions are then known per insert number, so the
// arguments are fetched in number order 1..max (a va_list only walks forward)
// and only then is the output written.
//
// Choices made here, where the platform leaves room:
// - Supported: FORMAT_MESSAGE_FROM_STRING, IGNORE_INSERTS, ARGUMENT_ARRAY
//   (Arguments is then really an array of ULONG_PTR), and the width bits
//   either 0 (no limit) or FORMAT_MESSAGE_MAX_WIDTH_MASK (line breaks of the
//   template become one space; %n and %r still break).  Wrapping at a width
//   of 1..254 is not done: those widths fail with ERROR_INVALID_PARAMETER,
//   as do ALLOCATE_BUFFER, FROM_SYSTEM and FROM_HMODULE.
// - Conversions: d i u x X o c C s S with the flags - + space # 0, a width and
//   a precision given as digits, and the size prefixes h, l, ll, w, I, I32,
//   I64.  l is 32 bits, as the handset's long is; ll and I64 are 64 bits, I is
//   pointer-sized.  s, ls, ws, lS, wS take a UTF-16 string; hs, S, hS take a
//   narrow UTF-8 string; c, lc, wc, lC, wC a UTF-16 unit; hc, C, hC a byte.
//   A NULL string shows as "(null)".  '*' widths, floating point and any
//   other conversion fail with ERROR_INVALID_PARAMETER.
// - An insert number used with conversions that need different argument
//   types (say %1!d! and %1!s!) fails with ERROR_INVALID_PARAMETER.  A number
//   below the highest one used but not used itself is skipped as one
//   pointer-sized argument.
// - With IGNORE_INSERTS only %0, %n, %r and %t are processed; every other
//   '%' sequence, a lone trailing '%' included, is copied as it stands.
// - '%' followed by any character other than a digit, n, r or t gives that
//   character ("%%" "%!" "%." "% " and so on).
// - An empty result with nSize 0 reports ERROR_NO_WORK_DONE, not
//   ERROR_INSUFFICIENT_BUFFER.

#include "coredll/coredll.h"
#include "coredll/utf.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kMaxInsert = 99;
constexpr int kNoValue = -1;
// Widths and precisions beyond this are held at it; output stops at the
// buffer's end long before it matters.
constexpr int kMaxWidth = 1 << 30;

// How one argument is taken from the list.
enum class Fetch : uint8_t { None, Int, Int64, IntPtr, Pointer };

enum class Size { Default, Short, Long, LongLong, PtrSize, Wide };

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = kNoValue;
    int precision = kNoValue;
    Size size = Size::Default;
    char16_t type = u's';
};

struct Piece {
    enum Kind { Text, Fixed, SourceBreak, Insert };
    explicit Piece(Kind k) : kind(k) {}
    Kind kind;
    size_t start = 0;                 // Text: a run of the template
    const char16_t *units = nullptr;  // Fixed: units of our own
    size_t length = 0;                // Text, Fixed
    int number = 0;                   // Insert
    Conversion conv;
};

// Left unset until fetched: only the inserts a template uses are.
struct Argument {
    int64_t value;
    const void *pointer;
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSigned(char16_t type)
{
    return type == u'd' || type == u'i';
}

bool IsInteger(char16_t type)
{
    return IsSigned(type) || type == u'u' || type == u'x' || type == u'X' || type == u'o';
}

// A UTF-16 character or string unless the conversion asks for a narrow one.
bool IsWideText(const Conversion &conv)
{
    if (conv.size == Size::Short)
        return false;
    if (conv.size == Size::Long || conv.size == Size::Wide)
        return true;
    return conv.type == u'c' || conv.type == u's';
}

Fetch FetchFor(const Conversion &conv)
{
    if (conv.type == u's' || conv.type == u'S')
        return Fetch::Pointer;
    switch (conv.size) {
    case Size::LongLong:
        return Fetch::Int64;
    case Size::PtrSize:
        return Fetch::IntPtr;
    default:
        return Fetch::Int;
    }
}

int ReadNumber(const char16_t *text, size_t &i)
{
    int n = 0;
    while (IsDigit(text[i])) {
        n = n >= kMaxWidth / 10 ? kMaxWidth : n * 10 + (text[i] - u'0');
        ++i;
    }
    return n;
}

// Reads "flags width .precision size type" up to the closing '!'; i starts
// just after the opening '!' and ends just after the closing one.
bool ParseConversion(const char16_t *text, size_t &i, Conversion &conv)
{
    for (;; ++i) {
        char16_t c = text[i];
        if (c == u'-')
            conv.left = true;
        else if (c == u'+')
            conv.plus = true;
        else if (c == u' ')
            conv.space = true;
        else if (c == u'#')
            conv.alt = true;
        else if (c == u'0')
            conv.zero = true;
        else
            break;
    }
    if (IsDigit(text[i]))
        conv.width = ReadNumber(text, i);
    if (text[i] == u'.') {
        ++i;
        conv.precision = ReadNumber(text, i);
    }
    switch (text[i]) {
    case u'h':
        conv.size = Size::Short;
        ++i;
        break;
    case u'l':
        ++i;
        conv.size = Size::Long;
        if (text[i] == u'l') {
            conv.size = Size::LongLong;
            ++i;
        }
        break;
    case u'w':
        conv.size = Size::Wide;
        ++i;
        break;
    case u'I':
        ++i;
        if (text[i] == u'6' && text[i + 1] == u'4') {
            conv.size = Size::LongLong;
            i += 2;
        } else if (text[i] == u'3' && text[i + 1] == u'2') {
            conv.size = Size::Long;
            i += 2;
        } else {
            conv.size = Size::PtrSize;
        }
        break;
    default:
        break;
    }
    conv.type = text[i];
    if (IsInteger(conv.type)) {
        if (conv.size == Size::Wide)
            return false;
    } else if (conv.type == u'c' || conv.type == u'C' || conv.type == u's' || conv.type == u'S') {
        if (conv.size == Size::LongLong || conv.size == Size::PtrSize)
            return false;
    } else {
        return false;  // '*', floating point, '!', the end, anything else
    }
    ++i;
    if (text[i] != u'!')
        return false;
    ++i;
    return true;
}

// Splits the template into pieces; false for a malformed one.
bool Parse(const char16_t *text, bool ignoreInserts, std::vector<Piece> &pieces)
{
    // Runs of the template grow in place rather than unit by unit.
    auto addText = [&](size_t start, size_t length) {
        if (!pieces.empty() && pieces.back().kind == Piece::Text
            && pieces.back().start + pieces.back().length == start) {
            pieces.back().length += length;
        } else {
            Piece &p = pieces.emplace_back(Piece::Text);
            p.start = start;
            p.length = length;
        }
    };
    auto addUnits = [&](const char16_t *units, size_t length) {
        Piece &p = pieces.emplace_back(Piece::Fixed);
        p.units = units;
        p.length = length;
    };
    static const char16_t kCr = u'\r';
    static const char16_t kCrLf[] = u"\r\n";
    static const char16_t kTab = u'\t';

    size_t i = 0;
    while (text[i]) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            pieces.emplace_back(Piece::SourceBreak);
            i += (c == u'\r' && text[i + 1] == u'\n') ? 2 : 1;
            continue;
        }
        if (c != u'%') {
            size_t end = i + 1;
            while (text[end] && text[end] != u'%' && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            addText(i, end - i);
            i = end;
            continue;
        }
        char16_t next = text[i + 1];
        if (next == 0) {
            if (!ignoreInserts)
                return false;
            addText(i, 1);
            return true;
        }
        if (next == u'0')
            return true;
        if (next == u'n') {
            addUnits(kCrLf, 2);
            i += 2;
            continue;
        }
        if (next == u'r') {
            addUnits(&kCr, 1);
            i += 2;
            continue;
        }
        if (next == u't') {
            addUnits(&kTab, 1);
            i += 2;
            continue;
        }
        if (ignoreInserts) {
            addText(i, 2);
            i += 2;
            continue;
        }
        if (!IsDigit(next)) {
            addText(i + 1, 1);
            i += 2;
            continue;
        }
        Piece &p = pieces.emplace_back(Piece::Insert);
        i += 1;
        p.number = text[i] - u'0';
        ++i;
        if (IsDigit(text[i])) {
            p.number = p.number * 10 + (text[i] - u'0');
            ++i;
        }
        if (text[i] == u'!') {
            ++i;
            if (!ParseConversion(text, i, p.conv))
                return false;
        }
    }
    return true;
}

// A template split into pieces, with what each insert number is taken as.
struct Template {
    std::u16string text;
    bool ignoreInserts = false;
    std::vector<Piece> pieces;
    Fetch fetch[kMaxInsert + 1] = {};
    int highest = 0;
};

// Splits the template and checks that each insert number is always taken
// the same way; false for a malformed one.
bool ParseTemplate(const char16_t *text, bool ignoreInserts, Template &parsed)
{
    parsed.pieces.clear();
    std::fill(std::begin(parsed.fetch), std::end(parsed.fetch), Fetch::None);
    parsed.highest = 0;
    if (!Parse(text, ignoreInserts, parsed.pieces))
        return false;
    for (const Piece &p : parsed.pieces) {
        if (p.kind != Piece::Insert)
            continue;
        Fetch f = FetchFor(p.conv);
        if (parsed.fetch[p.number] == Fetch::None)
            parsed.fetch[p.number] = f;
        else if (parsed.fetch[p.number] != f)
            return false;
        parsed.highest = std::max(parsed.highest, p.number);
    }
    return true;
}

// Whether text is the kept template, read no further than where the two
// first differ (a kept template holds no NUL).
bool IsKept(const std::u16string &kept, const char16_t *text)
{
    size_t i = 0;
    for (; i < kept.size(); ++i) {
        if (text[i] != kept[i])
            return false;
    }
    return text[i] == 0;
}

// The template parsed, from the few parsed last when it is one of them: a
// program formats the same handful again and again, a report every minute.
// Null for a malformed template.
const Template *ParsedTemplate(const char16_t *text, bool ignoreInserts)
{
    constexpr size_t kKept = 16;
    thread_local Template kept[kKept];
    thread_local size_t next = 0;
    for (const Template &t : kept) {
        if (t.ignoreInserts == ignoreInserts && !t.pieces.empty() && IsKept(t.text, text))
            return &t;
    }
    Template &slot = kept[next];
    next = (next + 1) % kKept;
    slot.text.assign(text);
    slot.ignoreInserts = ignoreInserts;
    if (!ParseTemplate(text, ignoreInserts, slot)) {
        slot.text.clear();
        slot.pieces.clear();
        return nullptr;
    }
    return &slot;
}

class Output {
public:
    Output(LPWSTR buffer, DWORD size) : m_buffer(buffer), m_size(size) {}

    // False once the buffer is full; everything after that is dropped.
    bool Put(char16_t c)
    {
        if (m_full)
            return false;
        if (m_length + 1 >= m_size) {
            m_full = true;
            return false;
        }
        m_buffer[m_length++] = c;
        return true;
    }

    void Put(const char16_t *units, size_t length)
    {
        if (m_full)
            return;
        // Room for the units and the terminating NUL.
        size_t room = m_size > m_length ? m_size - m_length - 1 : 0;
        if (length > room) {
            length = room;
            m_full = true;
        }
        std::copy(units, units + length, m_buffer + m_length);
        m_length += DWORD(length);
    }

    void Repeat(char16_t c, int64_t count)
    {
        for (int64_t k = 0; k < count && Put(c); ++k) {
        }
    }

    bool Full() const { return m_full; }
    DWORD Length() const { return m_length; }

    void Terminate()
    {
        if (m_size > 0)
            m_buffer[m_length] = 0;
    }

private:
    LPWSTR m_buffer;
    DWORD m_size;
    DWORD m_length = 0;
    bool m_full = false;
};

void PutPadded(Output &out, const Conversion &conv, const char16_t *units, size_t length)
{
    int64_t pad = conv.width > int64_t(length) ? conv.width - int64_t(length) : 0;
    if (!conv.left)
        out.Repeat(u' ', pad);
    out.Put(units, length);
    if (conv.left)
        out.Repeat(u' ', pad);
}

void PutInteger(Output &out, const Conversion &conv, int64_t raw)
{
    // Narrow the value to the size the conversion names.
    bool negative = false;
    uint64_t magnitude = 0;
    bool isSigned = IsSigned(conv.type);
    switch (conv.size) {
    case Size::Short:
        if (isSigned) {
            raw = int16_t(raw);
        } else {
            raw = uint16_t(raw);
        }
        break;
    case Size::LongLong:
    case Size::PtrSize:
        break;
    default:
        if (isSigned) {
            raw = int32_t(raw);
        } else {
            raw = uint32_t(raw);
        }
        break;
    }
    if (isSigned && raw < 0) {
        negative = true;
        magnitude = uint64_t(0) - uint64_t(raw);
    } else {
        magnitude = uint64_t(raw);
    }

    unsigned base = 10;
    const char *digitSet = "0123456789abcdef";
    if (conv.type == u'x') {
        base = 16;
    } else if (conv.type == u'X') {
        base = 16;
        digitSet = "0123456789ABCDEF";
    } else if (conv.type == u'o') {
        base = 8;
    }

    char16_t digits[24];
    int count = 0;
    for (uint64_t v = magnitude; v != 0; v /= base)
        digits[count++] = char16_t(digitSet[v % base]);
    // Digits are backwards; an explicit precision of 0 shows zero as nothing.
    if (count == 0 && conv.precision != 0)
        digits[count++] = u'0';

    char16_t prefix[3];
    int prefixLength = 0;
    if (negative)
        prefix[prefixLength++] = u'-';
    else if (isSigned && conv.plus)
        prefix[prefixLength++] = u'+';
    else if (isSigned && conv.space)
        prefix[prefixLength++] = u' ';
    if (conv.alt && base == 16 && magnitude != 0) {
        prefix[prefixLength++] = u'0';
        prefix[prefixLength++] = char16_t(conv.type);
    }

    int64_t zeros = conv.precision > count ? conv.precision - count : 0;
    if (conv.alt && base == 8 && zeros == 0 && (count == 0 || digits[count - 1] != u'0'))
        zeros = 1;
    int64_t total = prefixLength + zeros + count;
    int64_t pad = conv.width > total ? conv.width - total : 0;
    if (conv.zero && !conv.left && conv.precision == kNoValue) {
        zeros += pad;
        pad = 0;
    }

    if (!conv.left)
        out.Repeat(u' ', pad);
    out.Put(prefix, size_t(prefixLength));
    out.Repeat(u'0', zeros);
    for (int k = count - 1; k >= 0 && out.Put(digits[k]); --k) {
    }
    if (conv.left)
        out.Repeat(u' ', pad);
}

void PutInsert(Output &out, const Conversion &conv, const Argument &arg)
{
    static const char16_t kNull[] = u"(null)";
    if (IsInteger(conv.type)) {
        PutInteger(out, conv, arg.value);
        return;
    }
    size_t limit = conv.precision == kNoValue ? SIZE_MAX : size_t(conv.precision);
    if (conv.type == u'c' || conv.type == u'C') {
        char16_t unit;
        if (IsWideText(conv)) {
            unit = char16_t(arg.value);
        } else {
            char byte = char(arg.value);
            std::u16string text = platform::FromUtf8(std::string_view(&byte, 1));
            unit = text.empty() ? char16_t(0xFFFD) : text[0];
        }
        PutPadded(out, conv, &unit, 1);
        return;
    }
    if (arg.pointer == nullptr) {
        PutPadded(out, conv, kNull, std::min(limit, sizeof kNull / sizeof kNull[0] - 1));
        return;
    }
    if (IsWideText(conv)) {
        // Look no further than the precision: the text need not end there.
        auto text = static_cast<const char16_t *>(arg.pointer);
        size_t length = 0;
        while (length < limit && text[length])
            ++length;
        PutPadded(out, conv, text, length);
    } else {
        auto text = static_cast<const char *>(arg.pointer);
        std::u16string wide = platform::FromUtf8(text);
        PutPadded(out, conv, wide.data(), std::min(limit, wide.size()));
    }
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

    if (dwFlags & (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!(dwFlags & FORMAT_MESSAGE_FROM_STRING) || lpSource == nullptr || lpBuffer == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD width = dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    if (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK)
        return Fail(ERROR_INVALID_PARAMETER);

    const bool ignoreInserts = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    auto text = static_cast<const char16_t *>(lpSource);
    const Template *parsed = ParsedTemplate(text, ignoreInserts);
    if (!parsed)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::vector<Piece> &pieces = parsed->pieces;
    const Fetch *fetch = parsed->fetch;
    const int highest = parsed->highest;
    if (highest > 0 && Arguments == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);

    Argument args[kMaxInsert + 1];
    for (int n = 1; n <= highest; ++n)
        args[n] = {0, nullptr};
    if (highest > 0 && (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY)) {
        auto array = reinterpret_cast<const ULONG_PTR *>(Arguments);
        for (int n = 1; n <= highest; ++n) {
            ULONG_PTR v = array[n - 1];
            switch (fetch[n]) {
            case Fetch::Int:
                args[n].value = int32_t(uint32_t(v));
                break;
            case Fetch::Int64:
            case Fetch::IntPtr:
                args[n].value = int64_t(v);
                break;
            case Fetch::Pointer:
                args[n].pointer = reinterpret_cast<const void *>(v);
                break;
            case Fetch::None:
                break;
            }
        }
    } else if (highest > 0) {
        // Copy so that the caller's list is left where it was.
        va_list list;
        va_copy(list, *Arguments);
        for (int n = 1; n <= highest; ++n) {
            switch (fetch[n]) {
            case Fetch::Int:
                args[n].value = va_arg(list, int);
                break;
            case Fetch::Int64:
                args[n].value = va_arg(list, long long);
                break;
            case Fetch::IntPtr:
                args[n].value = va_arg(list, intptr_t);
                break;
            case Fetch::Pointer:
                args[n].pointer = va_arg(list, const void *);
                break;
            case Fetch::None:
                (void)va_arg(list, uintptr_t);
                break;
            }
        }
        va_end(list);
    }

    static const char16_t kCrLf[] = u"\r\n";
    Output out(lpBuffer, nSize);
    for (const Piece &p : pieces) {
        if (out.Full())
            break;
        switch (p.kind) {
        case Piece::Text:
            out.Put(text + p.start, p.length);
            break;
        case Piece::Fixed:
            out.Put(p.units, p.length);
            break;
        case Piece::SourceBreak:
            if (width != 0)
                out.Put(u' ');
            else
                out.Put(kCrLf, 2);
            break;
        case Piece::Insert:
            PutInsert(out, p.conv, args[p.number]);
            break;
        }
    }
    out.Terminate();
    if (out.Full())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (out.Length() == 0)
        return Fail(ERROR_NO_WORK_DONE);
    return out.Length();
}
