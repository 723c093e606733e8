// Reading the handset's script: what each line becomes, and which lines are
// refused with which message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "../script.h"

using platform::handset::Event;
using platform::handset::EventKind;
using platform::handset::ParseScript;
using platform::handset::kMaxLine;
using platform::handset::ParsedScript;
using platform::handset::ScriptReader;

namespace {

// A one-line script and the event it must become. What a and b hold depends on kind, and fields
// that don't apply to the kind are left 0 or empty and aren't compared.
struct GoodLine {
    const char *line;
    EventKind kind;
    unsigned a;              // power: AC; wait: minutes; key: virtual key
    unsigned b;              // power: percent
    const char16_t *text;    // type
};

// No row ends in a line feed, so each one also relies on the end of the script ending a line.
// "088" must read as 88, not as octal. The type rows pin down that exactly one blank after the
// word is dropped: "type  two  spaces " keeps its second blank and its trailing one. The last
// character of the UTF-8 row takes four bytes in the script and a surrogate pair in the event.
const GoodLine kGoodLines[] = {
    {"power 0 90", EventKind::Power, 0, 90, u""},
    {"power 1 255", EventKind::Power, 1, 255, u""},
    {"power 255 0", EventKind::Power, 255, 0, u""},
    {"  \tpower   0\t088  ", EventKind::Power, 0, 88, u""},
    {"power 0 90 # at start", EventKind::Power, 0, 90, u""},
    {"power 0 90# no space", EventKind::Power, 0, 90, u""},
    {"power 0 90\r", EventKind::Power, 0, 90, u""},
    {"wait 0", EventKind::Wait, 0, 0, u""},
    {"wait 525600", EventKind::Wait, 525600, 0, u""},
    {"wait 52596000", EventKind::Wait, 52596000u, 0, u""},
    {"key left", EventKind::Key, VK_F1, 0, u""},
    {"key right", EventKind::Key, VK_F2, 0, u""},
    {"key up", EventKind::Key, VK_UP, 0, u""},
    {"key down", EventKind::Key, VK_DOWN, 0, u""},
    {"key enter", EventKind::Key, VK_RETURN, 0, u""},
    {"key back", EventKind::Key, VK_ESCAPE, 0, u""},
    {"key backspace", EventKind::Key, VK_BACK, 0, u""},
    {"key delete", EventKind::Key, VK_DELETE, 0, u""},
    {"key home", EventKind::Key, VK_HOME, 0, u""},
    {"key end", EventKind::Key, VK_END, 0, u""},
    {"key pageup", EventKind::Key, VK_PRIOR, 0, u""},
    {"key pagedown", EventKind::Key, VK_NEXT, 0, u""},
    {"type hello", EventKind::Type, 0, 0, u"hello"},
    {"type  two  spaces ", EventKind::Type, 0, 0, u" two  spaces "},
    {"type a # not a comment", EventKind::Type, 0, 0, u"a # not a comment"},
    {"type\ttab", EventKind::Type, 0, 0, u"tab"},
    {"  type x\r", EventKind::Type, 0, 0, u"x"},
    {"\xEF\xBB\xBFpower 0 90", EventKind::Power, 0, 90, u""}, // a byte-order mark before the first line
    {"type \xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x8B", EventKind::Type, 0, 0, u"\u00E9\u20AC\U0001F50B"},
    {"activate", EventKind::Activate, 0, 0, u""},
    {"close  # bye", EventKind::Close, 0, 0, u""},
    {"show", EventKind::Show, 0, 0, u""},
    {"show#now", EventKind::Show, 0, 0, u""},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// GoodLine; without it a failing row would be shown as raw bytes.
void PrintTo(const GoodLine &g, std::ostream *os) { *os << '"' << g.line << '"'; }

class ScriptGoodLine : public testing::TestWithParam<GoodLine> {};

TEST_P(ScriptGoodLine, BecomesOneEvent)
{
    const GoodLine &g = GetParam();
    ParsedScript s = ParseScript(g.line);
    // An assertion that stops the test, as is the next one, because events[0] is read right after.
    // The message is evaluated only on failure, when errors[0] exists.
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
    ASSERT_EQ(s.events.size(), 1u);
    const Event &e = s.events[0];
    EXPECT_EQ(e.kind, g.kind);
    EXPECT_EQ(e.line, 1);
    // Compares just the fields that the kind uses; activate, close and show carry nothing beyond
    // their kind and line.
    switch (g.kind) {
    case EventKind::Power:
        EXPECT_EQ(e.acLine, g.a);
        EXPECT_EQ(e.percent, g.b);
        break;
    case EventKind::Wait:
        EXPECT_EQ(e.minutes, g.a);
        break;
    case EventKind::Key:
        EXPECT_EQ(e.vk, g.a);
        break;
    case EventKind::Type:
        EXPECT_EQ(e.text, std::u16string(g.text));
        break;
    default:
        break;
    }
}

// Makes a separate test of each row, so one failing row doesn't hide the others.
INSTANTIATE_TEST_SUITE_P(Lines, ScriptGoodLine, testing::ValuesIn(kGoodLines));

// A script whose only fault is on its last line, and the complete message expected for it.
struct BadLine {
    const char *line;
    const char *message;
};

// The numeric rows cover a sign, a point, a trailing letter, one past the limit (256 and 52596001)
// and a value too large for 64 bits; all must get the same range message. In the row with "ELF"
// the literal is split after \x7F because E is a hexadecimal digit and would otherwise be read as
// part of the escape.
const BadLine kBadLines[] = {
    {"sleep 5", "unknown event 'sleep' (power, wait, key, type, activate, close or show)"},
    {"Power 0 90", "unknown event 'Power' (power, wait, key, type, activate, close or show)"},
    {"power", "power: missing AC"},
    {"power 0", "power: missing PERCENT"},
    {"power 0 90 1", "power: unexpected '1'"},
    {"power 0 256", "power: PERCENT must be a whole number from 0 to 255, not '256'"},
    {"power -1 90", "power: AC must be a whole number from 0 to 255, not '-1'"},
    {"power 0 +90", "power: PERCENT must be a whole number from 0 to 255, not '+90'"},
    {"power 0 9x", "power: PERCENT must be a whole number from 0 to 255, not '9x'"},
    {"power 0 99999999999999999999", "power: PERCENT must be a whole number from 0 to 255, not '99999999999999999999'"},
    {"wait", "wait: missing MINUTES"},
    {"wait 5 5", "wait: unexpected '5'"},
    {"wait -1", "wait: MINUTES must be a whole number from 0 to 52596000 (a century), not '-1'"},
    {"wait 1.5", "wait: MINUTES must be a whole number from 0 to 52596000 (a century), not '1.5'"},
    {"wait 52596001", "wait: MINUTES must be a whole number from 0 to 52596000 (a century), not '52596001'"},
    {"wait 2147483647", "wait: MINUTES must be a whole number from 0 to 52596000 (a century), not '2147483647'"},
    // Bytes of a binary file come back escaped.
    {"\x7F" "ELF\x02\x01", "unknown event '\\x7fELF\\x02\\x01' (power, wait, key, type, activate, close or show)"},
    {"key \xFF\xFE\x1B[2J", "key: unknown key '\\xff\\xfe\\x1b[2J' (left, right, up, down, enter, back, backspace, "
                             "delete, home, end, pageup or pagedown)"},
    {"key", "key: missing KEY"},
    {"key left right", "key: unexpected 'right'"},
    {"key F1", "key: unknown key 'F1' (left, right, up, down, enter, back, backspace, delete, home, end, pageup or pagedown)"},
    {"key escape", "key: unknown key 'escape' (left, right, up, down, enter, back, backspace, delete, home, end, pageup or pagedown)"},
    // Only the first line may start with a byte-order mark; elsewhere it is
    // shown escaped, as it is not seen.
    {"show\n\xEF\xBB\xBFshow", "unknown event '\\xef\\xbb\\xbfshow' (power, wait, key, type, activate, close or show)"},
    {"type", "type: missing TEXT"},
    {"type ", "type: missing TEXT"},
    {"typed text", "unknown event 'typed' (power, wait, key, type, activate, close or show)"},
    {"activate now", "activate: unexpected 'now'"},
    {"close 1", "close: unexpected '1'"},
    {"show all", "show: unexpected 'all'"},
};

void PrintTo(const BadLine &b, std::ostream *os) { *os << '"' << b.line << '"'; }

class ScriptBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(ScriptBadLine, IsRefusedWithItsMessage)
{
    const BadLine &b = GetParam();
    ParsedScript s = ParseScript(b.line);
    ASSERT_EQ(s.errors.size(), 1u);
    // The expected line is one more than the number of line feeds before the fault: 1 for nearly
    // all rows, 2 for the one that opens with a good show.
    EXPECT_EQ(s.errors[0].line, 1 + int(std::count(b.line, b.line + std::strlen(b.line), '\n')));
    EXPECT_EQ(s.errors[0].message, b.message);
}

INSTANTIATE_TEST_SUITE_P(Lines, ScriptBadLine, testing::ValuesIn(kBadLines));

TEST(Script, CountsEveryLineAndSkipsBlanksAndComments)
{
    ParsedScript s = ParseScript("# a demo\n"
                                 "\n"
                                 "power 0 90\r\n"
                                 "   \t\n"
                                 "  # indented comment\n"
                                 "wait 50\n"
                                 "show"); // no line feed at the end
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_EQ(s.events[1].line, 6);
    EXPECT_EQ(s.events[2].line, 7);
    EXPECT_EQ(s.events[2].kind, EventKind::Show);
}

TEST(Script, ReportsEveryMalformedLineWithItsNumber)
{
    ParsedScript s = ParseScript("power 0 90\n"
                                 "wait x\n"
                                 "show\n"
                                 "\n"
                                 "jump\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 2);
    EXPECT_EQ(s.errors[1].line, 5);
}

TEST(Script, NothingButCommentsMayFollowTheClose)
{
    ParsedScript s = ParseScript("power 0 90\n"
                                 "close\n"
                                 "# the end\n"
                                 "\n"
                                 "show\n"
                                 "close\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 5);
    EXPECT_EQ(s.errors[0].message, "'show' after the close on line 2: close must be the last event");
    EXPECT_EQ(s.errors[1].line, 6);
    EXPECT_TRUE(ParseScript("close\n# bye\n  \n").errors.empty());
}

// However long a line, the reader holds a bounded part of it: a long type
// line comes in pieces of the same line that type, together, the whole text;
// any other long line is refused, a comment and a blank line too.
TEST(ScriptLongLine, IsTypedInPiecesOrRefused)
{
    const std::string emoji = "\xF0\x9F\x94\x8B";
    const struct {
        const char *what;
        std::string script;
        std::u16string typed;    // all the pieces of line 1 together
        const char *error;       // on line 1, or nullptr
    } cases[] = {
        {"ASCII, CR LF", "type " + std::string(3 * kMaxLine + 7, 'a') + "\r\nshow",
         std::u16string(3 * kMaxLine + 7, u'a'), nullptr},
        {"two-byte characters", "type " + [] { std::string t; for (int i = 0; i < 5000; ++i) t += "\xC3\xA9"; return t; }() + "\nshow",
         std::u16string(5000, u'\u00E9'), nullptr},
        {"four-byte characters astride every cut", "type x" + [&] { std::string t; for (int i = 0; i < 3000; ++i) t += emoji; return t; }() + "\nshow",
         u"x" + [] { std::u16string t; for (int i = 0; i < 3000; ++i) t += u"\U0001F50B"; return t; }(), nullptr},
        {"just over the bound", "type " + std::string(kMaxLine, 'b') + "\nshow", std::u16string(kMaxLine, u'b'), nullptr},
        {"comment", "# " + std::string(3 * kMaxLine, '#') + "\nshow", u"", "line longer than 4096 bytes"},
        {"indented comment just over the bound", "  #" + std::string(kMaxLine - 2, 'c') + "\nshow", u"",
         "line longer than 4096 bytes"},
        {"blanks only", std::string(2 * kMaxLine, '\t') + "\r\nshow", u"", "line longer than 4096 bytes"},
        {"blanks then an event", std::string(kMaxLine, ' ') + "show\nshow", u"", "line longer than 4096 bytes"},
        {"another event", "power 0 90" + std::string(kMaxLine, ' ') + "\nshow", u"", "line longer than 4096 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ParsedScript s = ParseScript(c.script);
        std::u16string typed;
        for (const Event &e : s.events) {
            // Leaves out the closing show, so that only the pieces of the long line are joined.
            if (e.line != 1)
                continue;
            EXPECT_EQ(e.kind, EventKind::Type);
            // The size counts UTF-16 units. A character never takes more of those than it takes
            // bytes in UTF-8 (four bytes make two units), so a piece cut at kMaxLine bytes stays
            // within this limit.
            EXPECT_LE(e.text.size(), kMaxLine); // what one event queues for the program
            typed += e.text;
        }
        EXPECT_EQ(typed, c.typed);
        // Stops the case here if nothing was read, since back() on an empty vector is undefined.
        ASSERT_FALSE(s.events.empty());
        EXPECT_EQ(s.events.back().kind, EventKind::Show);
        EXPECT_EQ(s.events.back().line, 2);
        if (c.error) {
            ASSERT_EQ(s.errors.size(), 1u);
            EXPECT_EQ(s.errors[0].line, 1);
            EXPECT_EQ(s.errors[0].message, c.error);
        } else {
            EXPECT_TRUE(s.errors.empty());
        }
    }
}

// A script from a pipe that never ends: each event is there as soon as its
// line is, and the reader holds no more than a bounded stretch ahead.
TEST(ScriptReader, ReadsOnlyWhatTheNextEventNeeds)
{
    size_t given = 0;
    ScriptReader reader([&given](char *buffer, size_t size) {
        static const char line[] = "wait 1\n";
        // Leaves out the literal's terminating null, so a read gives 7 bytes.
        size_t n = std::min(size, sizeof line - 1);
        std::memcpy(buffer, line, n); // one line a read, as a slow writer gives them
        given += n;
        return ptrdiff_t(n);
    });
    Event event;
    platform::handset::ScriptError error;
    for (int i = 1; i <= 100000; ++i) {
        ASSERT_EQ(reader.Next(event, error), ScriptReader::Result::Event);
        ASSERT_EQ(event.line, i);
        ASSERT_EQ(event.minutes, 1u);
        // Exact, not just a bound: the reader asks for more only when it holds no complete line,
        // so after i events it has taken i reads of 7 bytes.
        ASSERT_EQ(given, size_t(7 * i)) << "read ahead of the event";
    }
}

// A line that never ends (a device of zeros, a pipe of one long line): it
// is refused once the reader holds more of it than a line may be, before
// any more is read.
TEST(ScriptReader, RefusesALineThatNeverEndsAtItsBound)
{
    // Covers the ways a long line can look: a word that is no event's name (nulls or x), a
    // comment, and nothing but blanks. All must be refused for their length, with the same
    // message.
    for (char fill : {'\0', 'x', '#', ' '}) {
        SCOPED_TRACE(int(fill));
        size_t given = 0;
        const size_t plenty = 64 * kMaxLine; // an end, so that a reader that reads on fails, not hangs
        ScriptReader reader([&](char *buffer, size_t size) {
            size_t n = std::min(size, plenty - given);
            std::memset(buffer, fill, n);
            given += n;
            return ptrdiff_t(n);
        });
        Event event;
        platform::handset::ScriptError error;
        ASSERT_EQ(reader.Next(event, error), ScriptReader::Result::Error);
        EXPECT_EQ(error.line, 1);
        EXPECT_EQ(error.message, "line longer than 4096 bytes");
        // The reader needs 4098 bytes to judge the line and asks for 16384 at a time, so its first
        // read is enough and stays below this limit of 32768.
        EXPECT_LT(given, 8 * kMaxLine) << "read on past the line's bound";
    }
}

TEST(ScriptReader, AFailedReadEndsTheScriptWithItsReason)
{
    int reads = 0;
    ScriptReader reader([&reads](char *buffer, size_t size) -> ptrdiff_t {
        // The first read gives a complete line and the second fails, so the failure arrives when
        // nothing is left to parse.
        if (reads++ > 0) {
            // The reader takes the reason from errno, which a source has to set before it returns
            // -1.
            errno = EIO;
            return -1;
        }
        std::memcpy(buffer, "show\n", std::min<size_t>(size, 5));
        return 5;
    });
    Event event;
    platform::handset::ScriptError error;
    // The line read before the failure must still come out as an event; only the call after it
    // reports Failed.
    EXPECT_EQ(reader.Next(event, error), ScriptReader::Result::Event);
    EXPECT_EQ(reader.Next(event, error), ScriptReader::Result::Failed);
    EXPECT_EQ(error.message, std::strerror(EIO));
}

TEST(Script, EmptyScriptHasNoEvents)
{
    // The last text is a byte-order mark alone: it is stepped over before any line is counted, so
    // it must not turn up as an unknown word.
    for (const char *text : {"", "\n\n", "# only a comment\n", "\xEF\xBB\xBF"}) {
        ParsedScript s = ParseScript(text);
        EXPECT_TRUE(s.events.empty()) << text;
        EXPECT_TRUE(s.errors.empty()) << text;
    }
}

} // namespace
