// Outside bytes in a message: what stays and what is escaped.
#include <gtest/gtest.h>

#include "coredll/printable.h"

namespace {

struct Case {
    std::string bytes;
    const char *shown;
};

const Case kCases[] = {
    {"plain text", "plain text"},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8B", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8B"},
    {std::string("a\0b", 3), "a\\x00b"},
    {"\x1B[2J\r\n\t\x7F", "\\x1b[2J\\x0d\\x0a\\x09\\x7f"},
    {"\xC2\x85", "\\xc2\\x85"},                  // C1 control NEL
    {"\xFF\xFE", "\\xff\\xfe"},                  // not UTF-8
    {"\xC3", "\\xc3"},                           // cut short
    {"\xC0\xAF", "\\xc0\\xaf"},                  // overlong
    {"\xED\xA0\x80", "\\xed\\xa0\\x80"},         // a surrogate
    {"\xE2\x82x", "\\xe2\\x82x"},                // broken in the middle
};

TEST(Printable, EscapesControlsAndWhatIsNotUtf8)
{
    for (const Case &c : kCases)
        EXPECT_EQ(platform::Printable(c.bytes), c.shown) << c.shown;
}

} // namespace
