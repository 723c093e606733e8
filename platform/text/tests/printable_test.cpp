// Outside bytes in a message: what stays and what is escaped.
#include <gtest/gtest.h>

#include "text/printable.h"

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
    // Characters that are not seen but change how the rest is shown.
    {"a\u202Eb", "a\\xe2\\x80\\xaeb"},             // right-to-left override
    {"\u2066\u2069", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9"}, // isolates
    {"\u200B\u200F\u061C", "\\xe2\\x80\\x8b\\xe2\\x80\\x8f\\xd8\\x9c"}, // zero width, marks
    {"\u00AD\uFEFF", "\\xc2\\xad\\xef\\xbb\\xbf"},      // soft hyphen, byte order mark
    {"\u2028\u2029", "\\xe2\\x80\\xa8\\xe2\\x80\\xa9"}, // line and paragraph separators
    {"\U000E0041", "\\xf3\\xa0\\x81\\x81"},            // a tag
    {"\u00A0\u2010\u202F", "\u00A0\u2010\u202F"},          // seen: kept
};

TEST(Printable, EscapesControlsFormatCharactersAndWhatIsNotUtf8)
{
    for (const Case &c : kCases)
        EXPECT_EQ(platform::Printable(c.bytes), c.shown) << c.shown;
}

// Drawn unit for unit, so the view's offsets hold in what is drawn.
TEST(ShownText, ControlsAsDotsHalfPairsAsReplacement)
{
    const struct {
        std::u16string text, shown;
    } cases[] = {
        {u"plain", u"plain"},
        {u"a\tb\x7F\x85" u"c", u"a\u00B7b\u00B7\u00B7c"},
        {u"\U0001F50B ok", u"\U0001F50B ok"},
        {std::u16string(u"x") + char16_t(0xD83D) + u"y", u"x\uFFFDy"},
        {std::u16string(u"x") + char16_t(0xDD0B), u"x\uFFFD"},
        {u"\u202Eright", u"\u202Eright"}, // printable: shown, not escaped
    };
    for (const auto &c : cases) {
        std::u16string shown = platform::ShownText(c.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(shown.size(), c.text.size());
    }
}

} // namespace
