// The UTF-8 decoder: each well-formed sequence at its edges, and the
// malformed ones, overlong forms above all, that a reader must not take.
#include <gtest/gtest.h>

#include <string>

#include "text/utf.h"

namespace {

struct Case {
    const char *what;
    std::string bytes;
    std::u16string text;  // as FromUtf8 reads it
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

const std::u16string kBad = u"\uFFFD";

class Utf8Decoding : public testing::TestWithParam<Case> {};

TEST_P(Utf8Decoding, ReadsWellFormedAndReplacesEachBadByte)
{
    const Case &c = GetParam();
    EXPECT_EQ(platform::FromUtf8(c.bytes), c.text);
    // The decoder takes the first sequence whole or not at all.
    char32_t cp = 0;
    size_t length = platform::Utf8Sequence(c.bytes, cp);
    if (c.text.empty() || c.text.substr(0, 1) == kBad) {
        EXPECT_EQ(length, 0u);
    } else {
        EXPECT_GT(length, 0u);
        std::u16string first;
        platform::AppendUtf16(first, cp);
        EXPECT_TRUE(c.text.starts_with(first));
        // What was read well-formed comes back as the same bytes.
        EXPECT_EQ(platform::ToUtf8(first), c.bytes.substr(0, length));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    testing::Values(
        // The edges of each length.
        Case{"ascii", "A\x7F", u"A\x7F"},
        Case{"two_bytes_lowest", "\xC2\x80", u"\u0080"},
        Case{"two_bytes_highest", "\xDF\xBF", u"\u07FF"},
        Case{"three_bytes_lowest", "\xE0\xA0\x80", u"\u0800"},
        Case{"below_the_surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        Case{"above_the_surrogates", "\xEE\x80\x80", u"\uE000"},
        Case{"three_bytes_highest", "\xEF\xBF\xBF", u"\uFFFF"},
        Case{"four_bytes_lowest", "\xF0\x90\x80\x80", u"\U00010000"},
        Case{"highest_code_point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // Overlong forms the lead byte gives away.
        Case{"overlong_two_bytes_C0", "\xC0\xAF", kBad + kBad},
        Case{"overlong_two_bytes_C1", "\xC1\xBF", kBad + kBad},
        // Overlong forms only the second byte tells.
        Case{"overlong_three_bytes_lowest", "\xE0\x80\x80", kBad + kBad + kBad},
        Case{"overlong_three_bytes_highest", "\xE0\x9F\xBF", kBad + kBad + kBad},
        Case{"overlong_slash_in_three", "\xE0\x80\xAF", kBad + kBad + kBad},
        Case{"overlong_four_bytes_lowest", "\xF0\x80\x80\x80", kBad + kBad + kBad + kBad},
        Case{"overlong_four_bytes_highest", "\xF0\x8F\xBF\xBF", kBad + kBad + kBad + kBad},
        // Not code points, or no lead byte at all.
        Case{"surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
        Case{"above_the_highest", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
        Case{"lead_F5", "\xF5\x80\x80\x80", kBad + kBad + kBad + kBad},
        Case{"lone_continuation", "\x80", kBad},
        Case{"byte_FF", "\xFF", kBad},
        // Cut short, or broken by a byte that starts afresh.
        Case{"cut_short", "\xE2\x82", kBad + kBad},
        Case{"broken_by_ascii", "\xE2\x82x", kBad + kBad + u"x"},
        Case{"good_after_bad", "\xE0\x9F\xBF\xE0\xA0\x80", kBad + kBad + kBad + u"\u0800"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.what); });

} // namespace
