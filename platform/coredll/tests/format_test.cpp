// FormatMessageW with templates given as strings: inserts, escapes, line
// breaks, the buffer's bounds and the failures, as callers see them.

#include "coredll/coredll.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>

namespace {

// Each test passes a template and a few arguments to FormatMessageW and compares the returned
// length, the units written or the last error with literals. Fmt and FmtFlags collect the variadic
// arguments and hand them to VFmt, which makes the call. Tables of cases feed the parameterized
// tests, while the plain tests cover how numbered inserts map to the argument list. The last error
// is shared state: the bounds and failure tests set it before the call and read it back
// afterwards.
constexpr DWORD kFromString = FORMAT_MESSAGE_FROM_STRING;
// No table expects this value from a failure, so finding it after a call means the last error was
// left alone.
constexpr DWORD kSentinelError = 0xDEAD;

// A va_list parameter may be an array that decayed to a pointer, so take
// the formatter's pointer from a local copy.
DWORD VFmt(DWORD flags, LPWSTR buf, DWORD n, LPCWSTR t, va_list va)
{
    va_list copy;
    va_copy(copy, va);
    // The template goes in as the source, with message id and language zero. The formatter
    // advances the copy, so the caller's own list stays where it was and the caller still has to
    // end it.
    DWORD result = FormatMessageW(flags, t, 0, 0, buf, n, &copy);
    va_end(copy);
    return result;
}

// Takes the flags from the caller, which the failure cases need to try combinations that Fmt,
// fixed to string templates, can't express.
DWORD FmtFlags(DWORD flags, LPWSTR buf, DWORD n, LPCWSTR t, ...)
{
    va_list va;
    // va_start has to name the last parameter before the ellipsis, so t must stay last in the
    // signature.
    va_start(va, t);
    DWORD result = VFmt(flags, buf, n, t, va);
    va_end(va);
    return result;
}

DWORD Fmt(LPWSTR buf, DWORD n, LPCWSTR t, ...)
{
    va_list va;
    va_start(va, t);
    DWORD result = VFmt(kFromString, buf, n, t, va);
    va_end(va);
    return result;
}

// The caller's own buffer: the report line's 260 units.
struct Buffer {
    // Left uninitialised, so a test may look no further than the returned length and the NUL after
    // it.
    WCHAR units[260];
    // Takes the length from the call instead of searching for the NUL, so a wrong count shows up
    // as wrong text. The length must not exceed 260; a result of 0 gives an empty string.
    std::u16string Text(DWORD length) const { return std::u16string(units, length); }
};

// ---- One signed insert, with escapes and line feeds around it ----

struct SignedCase {
    const char16_t *templ;
    // Passed even when the template has no insert, as with " plain ", where it must simply go
    // unread.
    int value;
    const char16_t *expected;
};

class FormatSignedInserts : public ::testing::TestWithParam<SignedCase> {};

TEST_P(FormatSignedInserts, FormatAsPrintfDoes)
{
    const SignedCase &c = GetParam();
    Buffer b;
    DWORD n = Fmt(b.units, 260, c.templ, c.value);
    std::u16string expected(c.expected);
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(b.Text(n), expected);
    // The returned length leaves out the NUL, which must sit right behind the text. With 88 in " x
    // : %1!d!%%\n " the text is 5 + 2 + 1 + 2 + 1 = 11 units, so the NUL is at index 11.
    EXPECT_EQ(b.units[n], u'\0');
}

// INT_MIN is the edge case here: its magnitude, 2147483648, is one more than an int can hold, so
// negating it as an int before writing the digits would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSignedInserts,
    ::testing::Values(
        SignedCase{u" plain ", 0, u" plain "},
        SignedCase{u" x : %1!d!%%\n ", 88, u" x : 88%\r\n "},
        SignedCase{u" x : %1!d!%%\n ", -5, u" x : -5%\r\n "},
        SignedCase{u" x : %1!d!%%\n ", 0, u" x : 0%\r\n "},
        SignedCase{u"%1!d!h", INT_MIN, u"-2147483648h"},
        SignedCase{u":%1!d!m\n ", INT_MAX, u":2147483647m\r\n "},
        SignedCase{u"\n a\n b \n 100%% c", 0, u"\r\n a\r\n b \r\n 100% c"}));

// ---- Conversions ----

struct IntCase {
    const char16_t *templ;
    // Stays an int for the unsigned conversions too: the bits of -1 read as 32 unsigned bits give
    // 4294967295 with u and ffffffff with x.
    int value;
    const char16_t *expected;
};

class FormatIntConversions : public ::testing::TestWithParam<IntCase> {};

TEST_P(FormatIntConversions, WritePrintfStyle)
{
    const IntCase &c = GetParam();
    Buffer b;
    DWORD n = Fmt(b.units, 260, c.templ, c.value);
    EXPECT_EQ(b.Text(n), std::u16string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatIntConversions,
    ::testing::Values(
        IntCase{u"%1!u!", -1, u"4294967295"},
        IntCase{u"%1!u!", 0, u"0"},
        IntCase{u"%1!x!", 255, u"ff"},
        IntCase{u"%1!x!", -1, u"ffffffff"},
        IntCase{u"%1!x!", 0, u"0"}));

TEST(FormatMessage, StringInserts)
{
    const char16_t *word = u"cell";
    Buffer b;
    // An insert with no conversion is a string, so both forms name the same type for argument 1
    // and may share it.
    DWORD n = Fmt(b.units, 260, u"%1|%1!s!", word);
    EXPECT_EQ(b.Text(n), u"cell|cell");

    // The cast passes a null of the pointer type a string insert reads. The null is written as a
    // word and does not make the call fail.
    n = Fmt(b.units, 260, u"[%1]", static_cast<const char16_t *>(nullptr));
    EXPECT_EQ(b.Text(n), u"[(null)]");
}

// ---- Insert numbering: the list is walked once, in number order ----

TEST(FormatMessage, RepeatedAndOutOfOrderInserts)
{
    Buffer b;
    DWORD n = Fmt(b.units, 260, u"%2 %1 %2", u"a", u"b");
    EXPECT_EQ(b.Text(n), u"b a b");

    // The list holds a pointer and then two ints, while the template asks for number 3 first.
    // Reading in template order would take the pointer for an int. Number 3 also appears as both d
    // and u, which is allowed because both read one int.
    n = Fmt(b.units, 260, u"%3!d!:%1!s!:%2!x!:%3!u!", u"s", 255, -1);
    EXPECT_EQ(b.Text(n), u"-1:s:ff:4294967295");

    // One argument in two integer conversions: 3054 is 11 * 256 + 14 * 16 + 14, hence bee.
    n = Fmt(b.units, 260, u"%1!d!=%1!x!", 3054);
    EXPECT_EQ(b.Text(n), u"3054=bee");

    // An unused number in between is stepped over.
    n = Fmt(b.units, 260, u"%3!d!-%1", u"x", 12345, 7);
    // The template gives number 2 no type, and the 12345 passed there is an int, so it must not be
    // followed as a string pointer on the way to the 7.
    EXPECT_EQ(b.Text(n), u"7-x");

    // Two digits at most: %100 is insert 10 and a 0.
    n = Fmt(b.units, 260, u"%10!d!0", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    // The tenth argument gives "10" and the template's own 0 follows it. The nine ints before it
    // have to be stepped over first.
    EXPECT_EQ(b.Text(n), u"100");
}

// ---- FormatEscapes and line breaks ----

struct TextCase {
    const char16_t *templ;
    const char16_t *expected;
};

class FormatEscapes : public ::testing::TestWithParam<TextCase> {};

TEST_P(FormatEscapes, Produce)
{
    const TextCase &c = GetParam();
    Buffer b;
    // The same string goes to every template, though just the last case has an insert that uses
    // it.
    DWORD n = Fmt(b.units, 260, c.templ, u"X");
    std::u16string expected(c.expected);
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(b.Text(n), expected);
}

// A raw LF, a raw CR or a CR LF pair in the template becomes one CR LF, but LF followed by CR is
// two breaks: "a\n\rb\n" comes out as 1 + 2 + 2 + 1 + 2 = 8 units. The escape %r is different,
// since it writes a bare CR that is not widened.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatEscapes,
    ::testing::Values(
        TextCase{u"100%%", u"100%"},
        TextCase{u"a%nb%rc%td", u"a\r\nb\rc\td"},
        TextCase{u"%!%.% ", u"!. "},
        TextCase{u"ab%0cd", u"ab"},
        TextCase{u"a\nb", u"a\r\nb"},
        TextCase{u"a\rb", u"a\r\nb"},
        TextCase{u"a\r\nb", u"a\r\nb"},
        TextCase{u"a\n\rb\n", u"a\r\n\r\nb\r\n"},
        TextCase{u"[%1]\n", u"[X]\r\n"}));

TEST(FormatMessage, InsertedTextIsNotConverted)
{
    Buffer b;
    // The result is 3 units long. The same LF written in the template would have taken two.
    DWORD n = Fmt(b.units, 260, u"%1", u"a\nb");
    EXPECT_EQ(b.Text(n), u"a\nb");
}

// ---- The buffer's bounds ----

// Each a 16-unit buffer filled with '#', the last error set to a sentinel,
// and the template given nSize: the result, the last error and the buffer's
// first units after.
struct BoundsCase {
    // Becomes the end of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char *what;
    // Must not exceed the 16 units of the test's array.
    DWORD size;
    const char16_t *templ;
    DWORD result;
    DWORD error;
    // A string object and not a pointer, because the expected units contain a NUL. The '#' at the
    // end proves that nothing was written past the bound.
    std::u16string units;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const BoundsCase &c, std::ostream *os) { *os << c.what; }

class FormatBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(FormatBounds, FillTheBufferUpToItsSize)
{
    const BoundsCase &c = GetParam();
    // Larger than the sizes in the table, so a write beyond nSize lands on a '#' inside the array,
    // where the comparison can see it.
    WCHAR units[16];
    for (WCHAR &u : units)
        u = u'#';
    SetLastError(kSentinelError);
    EXPECT_EQ(Fmt(units, c.size, c.templ, 12345), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(std::u16string(units, c.units.size()), c.units);
}

using namespace std::string_literals;

// With size 4, "a\nb" has room for "a", CR and LF, and the fourth unit goes to the NUL. 12345 is
// cut to "123" in the same way. The s suffix keeps the embedded NULs, at which a plain literal
// would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatBounds,
    ::testing::Values(
        // "a" CR LF "b" is 4 units and the NUL; success leaves the last error alone.
        BoundsCase{"exact_fit_holds_the_text_and_its_nul", 5, u"a\nb", 4, kSentinelError, u"a\r\nb\0#"s},
        BoundsCase{"one_short_fails_with_the_text_cut_before_the_nul", 4, u"a\nb", 0,
                   ERROR_INSUFFICIENT_BUFFER, u"a\r\n\0#"s},
        BoundsCase{"a_truncated_insert_is_terminated", 4, u"%1!d!", 0, ERROR_INSUFFICIENT_BUFFER, u"123\0#"s},
        BoundsCase{"size_one_holds_only_the_nul", 1, u"abc", 0, ERROR_INSUFFICIENT_BUFFER, u"\0#"s},
        BoundsCase{"size_zero_writes_nothing", 0, u"abc", 0, ERROR_INSUFFICIENT_BUFFER, u"#"s}),
    [](const ::testing::TestParamInfo<BoundsCase> &info) { return std::string(info.param.what); });

// ---- FormatFailures ----

struct FailureCase {
    const char *what;
    DWORD flags;
    const char16_t *templ;
    // False passes a null argument list, which the helpers can't do because they build one
    // themselves.
    bool withArguments;
    // False passes a null buffer while the size stays 260, so the pointer alone is at fault.
    bool withBuffer;
    DWORD error;
};

class FormatFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FormatFailures, ReturnZeroAndSetTheLastError)
{
    const FailureCase &c = GetParam();
    SetLastError(kSentinelError);
    Buffer b;
    DWORD n;
    if (c.withArguments) {
        // The arguments are ints even where the template names a string conversion, so those cases
        // depend on the template being rejected before an argument is followed as a pointer.
        n = FmtFlags(c.flags, c.withBuffer ? b.units : nullptr, 260, c.templ, 1, 2);
    } else {
        n = FormatMessageW(c.flags, c.templ, 0, 0, c.withBuffer ? b.units : nullptr, 260, nullptr);
    }
    EXPECT_EQ(n, 0u) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
}

// Two kinds of failure: a valid template that yields no text reports ERROR_NO_WORK_DONE, as
// "%0abc" does because %0 ends the text before the "abc", and the rest report
// ERROR_INVALID_PARAMETER. The last case clashes because d reads an int and s a pointer from the
// same argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFailures,
    ::testing::Values(
        FailureCase{"empty template", kFromString, u"", true, true, ERROR_NO_WORK_DONE},
        FailureCase{"ends at once", kFromString, u"%0abc", true, true, ERROR_NO_WORK_DONE},
        FailureCase{"lone trailing %", kFromString, u"50%", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"insert, no arguments", kFromString, u"%1!d!", false, true, ERROR_INVALID_PARAMETER},
        FailureCase{"no template", kFromString, nullptr, true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"no buffer", kFromString, u"abc", true, false, ERROR_INVALID_PARAMETER},
        FailureCase{"no source flag", 0, u"abc", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"allocate buffer", kFromString | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"abc", true, true,
                    ERROR_INVALID_PARAMETER},
        FailureCase{"from system", FORMAT_MESSAGE_FROM_SYSTEM, u"abc", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"from module", FORMAT_MESSAGE_FROM_HMODULE, u"abc", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"wrap width", kFromString | 80, u"abc", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"one line", kFromString | FORMAT_MESSAGE_MAX_WIDTH_MASK, u"abc", true, true,
                    ERROR_INVALID_PARAMETER},
        FailureCase{"ignore inserts", kFromString | FORMAT_MESSAGE_IGNORE_INSERTS, u"abc", true, true,
                    ERROR_INVALID_PARAMETER},
        FailureCase{"argument array", kFromString | FORMAT_MESSAGE_ARGUMENT_ARRAY, u"abc", true, true,
                    ERROR_INVALID_PARAMETER},
        FailureCase{"width", kFromString, u"%1!5d!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"flag", kFromString, u"%1!-d!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"precision", kFromString, u"%1!.2s!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"size prefix", kFromString, u"%1!ld!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"narrow text", kFromString, u"%1!S!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"narrow text, prefixed", kFromString, u"%1!hs!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"other integer type", kFromString, u"%1!X!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"character", kFromString, u"%1!c!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"star width", kFromString, u"%1!*d!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"floating point", kFromString, u"%1!f!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"unclosed conversion", kFromString, u"%1!d", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"empty conversion", kFromString, u"%1!!", true, true, ERROR_INVALID_PARAMETER},
        FailureCase{"one number, two types", kFromString, u"%1!d! %1!s!", true, true,
                    ERROR_INVALID_PARAMETER}),
    [](const ::testing::TestParamInfo<FailureCase> &info) {
        // GoogleTest takes just letters, digits and underscores in a test name, so other
        // characters become '_': "insert, no arguments" turns into insert__no_arguments. Two
        // descriptions must not become equal this way.
        std::string name;
        for (const char *p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

} // namespace
