// The report as a screen reader reads it: characters, lines and words.
#include <gtest/gtest.h>

#include "../read_text.h"

namespace {

using platform::gtk::ReadBy;

// Offsets count UTF-16 units of text; selStart and selEnd left at 0 make an empty selection.
platform::FrameView View(std::u16string text, size_t caret, size_t selStart = 0, size_t selEnd = 0)
{
    platform::FrameView v;
    v.text = std::move(text);
    v.caretOffset = caret;
    v.selStart = selStart;
    v.selEnd = selEnd;
    return v;
}

// Offsets go in as UTF-16 units and must come out as counts of whole characters in the converted
// text. Over "ab\r\ncd\r\n" the selection 1 to 5 becomes 1 to 4, since the CR and LF before the d
// count once, and the caret at 8 becomes 6.
TEST(ReadTextTest, CountsCharactersWithEachCrLfOneBreak)
{
    struct Case {
        const char *name;
        platform::FrameView view;
        platform::gtk::ReadText read;
    };
    // The half pair is split into two literals because a hex escape would take the b after it as
    // one more digit.
    const Case cases[] = {
        {"plain", View(u"ab\r\ncd", 4), {U"ab\ncd", 3}},
        {"caret on the CR", View(u"ab\r\ncd", 2), {U"ab\ncd", 2}},
        {"caret between CR and LF", View(u"ab\r\ncd", 3), {U"ab\ncd", 2}},
        {"selection over a break", View(u"ab\r\ncd\r\n", 8, 1, 5), {U"ab\ncd\n", 6, 1, 4}},
        {"a pair is one character", View(u"a\U0001F50Bb", 3), {U"a\U0001F50Bb", 2}},
        {"half a pair", View(u"a\xD83D" u"b", 3), {U"a\uFFFDb", 3}},
        {"a lone CR stays", View(u"a\rb", 3), {U"a\rb", 3}},
        {"offsets past the end", View(u"ab", 9, 7, 9), {U"ab", 2, 2, 2}},
        {"empty", View(u"", 0), {U"", 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::gtk::ReadTextOf(c.view), c.read) << c.name;
}

TEST(ReadTextTest, RangesByCharacterWordAndLine)
{
    // 26 characters long: the breaks stand at 11 and 25, so the second line starts at 12.
    const std::u32string text = U"Battery 88%\nabout 4 hours\n";
    struct Case {
        size_t offset;
        ReadBy by;
        size_t start, end;
    };
    const Case cases[] = {
        {0, ReadBy::Character, 0, 1},
        {26, ReadBy::Character, 26, 26}, // the end: nothing after it
        {3, ReadBy::Word, 0, 8},         // with its space
        {9, ReadBy::Word, 8, 11},        // the line's last word stops at the break
        {11, ReadBy::Word, 8, 11},       // on the break: the word before it
        {14, ReadBy::Word, 12, 18},
        {3, ReadBy::Line, 0, 12},        // with its break
        {11, ReadBy::Line, 0, 12},
        {12, ReadBy::Line, 12, 26},
        {26, ReadBy::Line, 26, 26},      // after the last break: an empty line
        {99, ReadBy::Line, 26, 26},
    };
    for (const Case &c : cases) {
        // No case expects 7, so a range that RangeAt leaves unset fails here.
        size_t start = 7, end = 7;
        platform::gtk::RangeAt(text, c.offset, c.by, start, end);
        EXPECT_EQ(start, c.start) << c.offset << " by " << int(c.by);
        EXPECT_EQ(end, c.end) << c.offset << " by " << int(c.by);
    }
}

} // namespace

// Expected are the first line that isn't blank and the first "left" line after it, both trimmed
// and joined by "; ". Later ones, such as the talk time, are dropped; with no such line there is
// no separator, and blank text gives an empty summary.
TEST(ReadTextTest, SummaryIsTheLevelAndTheFirstTimeLeft)
{
    struct Case {
        const char *name;
        std::u16string text;
        const char *summary;
    };
    const Case cases[] = {
        {"the report",
         u" battery level : 88%\r\n start level : 88%\r\n time running: 0h:0m\r\n time left: 35h:0m\r\n"
         u" talk time left: 2h:33m\r\n \r\n Cellora 0.8, free to share",
         "battery level : 88%; time left: 35h:0m"},
        {"blank lines first", u"\r\n  \r\n level 5%\r\n", "level 5%"},
        {"no time left", u"level\r\nnothing more", "level"},
        {"bare line breaks", u"a\nb left\nc left", "a; b left"},
        {"only blanks", u" \r\n \r\n", ""},
        {"empty", u"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::gtk::ReportSummary(View(c.text, 0)), c.summary) << c.name;
}
