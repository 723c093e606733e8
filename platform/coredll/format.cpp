// The message formatter, for templates given as strings.
//
// A template is read once into its literal output (all but the inserts,
// written as the output shows it) and the inserts placed in it; the inserts'
// conversions are then known per insert number, so the arguments are fetched
// in number order 1..max (a va_list only walks forward) and only then is the
// output written.  The templates read last are kept, each found again by
// where the caller's text is and used while that text still says the same
// (as one in the program's read-only image always does, unread).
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

#include <link.h>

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
    bool plain = true;  // no sign, 0x, width or precision to add to an integer's digits
};

struct Insert {
    size_t at = 0;  // where in the literal output it goes
    int number = 0;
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
    conv.plain = !conv.plus && !conv.space && !conv.alt && conv.width == kNoValue && conv.precision == kNoValue;
    return true;
}

// A template read: everything but the inserts written out once, as the
// output shows it, the inserts placed in it, and what each insert number is
// taken as.
struct Template {
    const char16_t *source = nullptr;  // where the caller's text was; null: unused
    bool readOnly = false;             // there, it can't have changed since
    std::u16string text;               // and what it said
    DWORD mode = 0;                    // the flags the parse depends on
    std::u16string literal;
    std::vector<Insert> inserts;       // in the template's order
    Fetch fetch[kMaxInsert + 1] = {};
    int highest = 0;
};

// Reads the template into literal output and inserts; false for a malformed
// one.
bool Parse(const char16_t *text, bool ignoreInserts, bool oneLine, Template &t)
{
    std::u16string &literal = t.literal;
    size_t i = 0;
    while (text[i]) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            literal += oneLine ? u" " : u"\r\n";
            i += (c == u'\r' && text[i + 1] == u'\n') ? 2 : 1;
            continue;
        }
        if (c != u'%') {
            size_t end = i + 1;
            while (text[end] && text[end] != u'%' && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            literal.append(text + i, end - i);
            i = end;
            continue;
        }
        char16_t next = text[i + 1];
        if (next == 0) {
            if (!ignoreInserts)
                return false;
            literal += c;
            return true;
        }
        if (next == u'0')
            return true;
        if (next == u'n') {
            literal += u"\r\n";
            i += 2;
            continue;
        }
        if (next == u'r' || next == u't') {
            literal += next == u'r' ? u'\r' : u'\t';
            i += 2;
            continue;
        }
        if (ignoreInserts) {
            literal.append(text + i, 2);
            i += 2;
            continue;
        }
        if (!IsDigit(next)) {
            literal += next;
            i += 2;
            continue;
        }
        Insert &p = t.inserts.emplace_back();
        p.at = literal.size();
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

// Reads the template and checks that each insert number is always taken
// the same way; false for a malformed one.
bool ParseTemplate(const char16_t *text, bool ignoreInserts, bool oneLine, Template &parsed)
{
    parsed.literal.clear();
    parsed.inserts.clear();
    std::fill(std::begin(parsed.fetch), std::end(parsed.fetch), Fetch::None);
    parsed.highest = 0;
    if (!Parse(text, ignoreInserts, oneLine, parsed))
        return false;
    for (const Insert &p : parsed.inserts) {
        Fetch f = FetchFor(p.conv);
        if (parsed.fetch[p.number] == Fetch::None)
            parsed.fetch[p.number] = f;
        else if (parsed.fetch[p.number] != f)
            return false;
        parsed.highest = std::max(parsed.highest, p.number);
    }
    return true;
}

// Whether text is the kept template.  Eight units a step, each read only
// once the one before it has matched and so is no NUL (a kept template
// holds none): nothing past the caller's NUL is read.
bool IsKept(const std::u16string &kept, const char16_t *text)
{
    const char16_t *units = kept.data();
    const size_t length = kept.size();
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        if (text[i] != units[i] || text[i + 1] != units[i + 1] || text[i + 2] != units[i + 2]
            || text[i + 3] != units[i + 3] || text[i + 4] != units[i + 4] || text[i + 5] != units[i + 5]
            || text[i + 6] != units[i + 6] || text[i + 7] != units[i + 7])
            return false;
    }
    for (; i < length; ++i) {
        if (text[i] != units[i])
            return false;
    }
    return text[length] == 0;
}

// Whether text lies in the program's own read-only image, as its literals
// do: a template there reads the same as when it was kept, so is not read
// again to make sure.  The program's image comes first and stays for the
// process's life; libraries, which may come and go, are left out.
bool InProgramImage(const char16_t *text)
{
    struct Range {
        uintptr_t from, to;
    };
    static const std::vector<Range> s_readOnly = [] {
        std::vector<Range> ranges;
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *data) {
                auto &found = *static_cast<std::vector<Range> *>(data);
                for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                    if (segment.p_type == PT_LOAD && !(segment.p_flags & PF_W)) {
                        uintptr_t from = info->dlpi_addr + segment.p_vaddr;
                        found.push_back({from, from + segment.p_memsz});
                    }
                }
                return 1;
            },
            &ranges);
        return ranges;
    }();
    auto at = reinterpret_cast<uintptr_t>(text);
    for (const Range &r : s_readOnly) {
        if (at >= r.from && at < r.to)
            return true;
    }
    return false;
}

// The template parsed, from the few parsed last when it is one of them: a
// program formats the same handful again and again, a report every minute,
// each from the same place.  A kept one is found by where the caller's text
// is and used only while that text still says the same; a buffer since
// filled with other text is parsed again, into the same slot.  mode is the
// flags that change the parse.  Null for a malformed template.
const Template *ParsedTemplate(const char16_t *text, DWORD mode)
{
    constexpr size_t kKept = 16;
    // The template last found at a place, by a hash of the place: checked,
    // it saves looking through them all.
    constexpr size_t kPlaces = 64;
    thread_local Template kept[kKept];
    thread_local Template *byPlace[kPlaces];
    thread_local size_t next = 0;
    Template *&guess = byPlace[(uintptr_t(text) / sizeof(char16_t)) % kPlaces];
    Template *slot = guess;
    if (!slot || slot->source != text || slot->mode != mode) {
        slot = nullptr;
        for (Template &t : kept) {
            if (t.source == text && t.mode == mode) {
                slot = &t;
                break;
            }
        }
    }
    if (slot && (slot->readOnly || IsKept(slot->text, text))) {
        guess = slot;
        return slot;
    }
    if (!slot) {
        slot = &kept[next];
        next = (next + 1) % kKept;
    }
    slot->source = text;
    slot->readOnly = InProgramImage(text);
    slot->text.assign(text);
    slot->mode = mode;
    if (!ParseTemplate(text, (mode & FORMAT_MESSAGE_IGNORE_INSERTS) != 0, (mode & FORMAT_MESSAGE_MAX_WIDTH_MASK) != 0,
                       *slot)) {
        slot->source = nullptr;
        return nullptr;
    }
    guess = slot;
    return slot;
}

class Output {
public:
    // Room is kept for the terminating NUL.
    Output(LPWSTR buffer, DWORD size)
        : m_buffer(buffer), m_next(buffer), m_size(size), m_room(size > 0 ? size - 1 : 0)
    {
    }

    // Once the buffer is full, everything after is dropped.
    void Put(const char16_t *units, size_t length)
    {
        length = Fit(length);
        char16_t *to = m_next;
        m_next += length;
        std::copy(units, units + length, to);
    }

    void Repeat(char16_t c, int64_t count)
    {
        size_t length = Fit(count > 0 ? uint64_t(count) : 0);
        std::fill(m_next, m_next + length, c);
        m_next += length;
    }

    bool Full() const { return m_full; }
    DWORD Length() const { return DWORD(m_next - m_buffer); }

    void Terminate()
    {
        if (m_size > 0)
            *m_next = 0;
    }

private:
    // As many of length units as there is room for; the buffer is full
    // when that is fewer.
    size_t Fit(size_t length)
    {
        if (length > m_room) {
            m_full = true;
            length = m_room;
        }
        m_room -= length;
        return length;
    }

    LPWSTR m_buffer;
    LPWSTR m_next;
    DWORD m_size;
    size_t m_room;
    bool m_full = false;
};

void PutPadded(Output &out, const Conversion &conv, const char16_t *units, size_t length)
{
    int64_t pad = conv.width > int64_t(length) ? conv.width - int64_t(length) : 0;
    if (pad > 0 && !conv.left)
        out.Repeat(u' ', pad);
    out.Put(units, length);
    if (pad > 0 && conv.left)
        out.Repeat(u' ', pad);
}

void PutInteger(Output &out, const Conversion &conv, int64_t raw)
{
    // Narrow the value to the size the conversion names.
    const bool isSigned = IsSigned(conv.type);
    if (conv.size == Size::Short)
        raw = isSigned ? int64_t(int16_t(raw)) : int64_t(uint16_t(raw));
    else if (conv.size != Size::LongLong && conv.size != Size::PtrSize)
        raw = isSigned ? int64_t(int32_t(raw)) : int64_t(uint32_t(raw));
    const bool negative = isSigned && raw < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);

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

    // Written from the end backwards, the sign and 0x just before the digits
    // so that the two go out at once when no zeros come between them.  An
    // explicit precision of 0 shows zero as nothing.
    char16_t units[24];
    char16_t *const end = std::end(units);
    char16_t *digits = end;
    if (base == 10) {
        // By a constant, which the compiler turns into a multiplication: a
        // division by the variable base costs more than the rest of a number.
        for (uint64_t v = magnitude; v != 0; v /= 10)
            *--digits = char16_t(u'0' + v % 10);
    } else {
        for (uint64_t v = magnitude; v != 0; v /= base)
            *--digits = char16_t(digitSet[v % base]);
    }
    if (digits == end && conv.precision != 0)
        *--digits = u'0';
    if (conv.plain) {
        if (negative)
            *--digits = u'-';
        out.Put(digits, size_t(end - digits));
        return;
    }
    const int count = int(end - digits);

    char16_t *prefix = digits;
    if (conv.alt && base == 16 && magnitude != 0) {
        *--prefix = char16_t(conv.type);
        *--prefix = u'0';
    }
    if (negative)
        *--prefix = u'-';
    else if (isSigned && conv.plus)
        *--prefix = u'+';
    else if (isSigned && conv.space)
        *--prefix = u' ';
    const int prefixLength = int(digits - prefix);

    int64_t zeros = conv.precision > count ? conv.precision - count : 0;
    if (conv.alt && base == 8 && zeros == 0 && (count == 0 || *digits != u'0'))
        zeros = 1;
    int64_t total = prefixLength + zeros + count;
    int64_t pad = conv.width > total ? conv.width - total : 0;
    if (conv.zero && !conv.left && conv.precision == kNoValue) {
        zeros += pad;
        pad = 0;
    }

    if (pad > 0 && !conv.left)
        out.Repeat(u' ', pad);
    if (zeros > 0) {
        out.Put(prefix, size_t(prefixLength));
        out.Repeat(u'0', zeros);
    } else {
        digits = prefix;
    }
    out.Put(digits, size_t(end - digits));
    if (pad > 0 && conv.left)
        out.Repeat(u' ', pad);
}

void PutInsert(Output &out, const Conversion &conv, const Argument &arg)
{
    static const char16_t kNull[] = u"(null)";
    const bool isText = conv.type == u's' || conv.type == u'S';
    const bool isUnit = conv.type == u'c' || conv.type == u'C';
    if (!isText && !isUnit) {
        PutInteger(out, conv, arg.value);
        return;
    }
    size_t limit = conv.precision == kNoValue ? SIZE_MAX : size_t(conv.precision);
    if (isUnit) {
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

    auto text = static_cast<const char16_t *>(lpSource);
    const Template *parsed =
        ParsedTemplate(text, dwFlags & (FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK));
    if (!parsed)
        return Fail(ERROR_INVALID_PARAMETER);
    const Fetch *fetch = parsed->fetch;
    const int highest = parsed->highest;
    if (highest > 0 && Arguments == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);

    Argument args[kMaxInsert + 1];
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

    // The literal output up to each insert, the insert, and the rest.
    const std::u16string &literal = parsed->literal;
    Output out(lpBuffer, nSize);
    size_t done = 0;
    for (const Insert &insert : parsed->inserts) {
        out.Put(literal.data() + done, insert.at - done);
        done = insert.at;
        PutInsert(out, insert.conv, args[insert.number]);
    }
    out.Put(literal.data() + done, literal.size() - done);
    out.Terminate();
    if (out.Full())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (out.Length() == 0)
        return Fail(ERROR_NO_WORK_DONE);
    return out.Length();
}
