// The edit control as a program sees it: text, selection, limit, lines,
// scrolling, keys and the notifications its parent gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../edit.h"
#include "seam/input.h"
#include "text/utf.h"
#include "test_host.h"

namespace {

constexpr WORD kId = 101;
// With WS_VSCROLL the scroll bar takes its room from the control's width: in these tests 20
// columns leave 19 for text. ES_AUTOVSCROLL lets the text grow past the rows shown; without it
// such an edit is refused.
constexpr DWORD kReportStyle = WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;

// One WM_COMMAND as the parent got it: the control's id from the low word of wParam, the code from
// the high word and the control from lParam. The comparison lets a test check a whole sequence,
// order included, in one expectation.
struct Note {
    WORD id;
    WORD code;
    HWND from;
    bool operator==(const Note &) const = default;
};

// Global because the window procedure has no way to the fixture. It therefore outlives each test
// and has to be cleared between them, which Create and TearDown do.
std::vector<Note> g_notes;
// A code the parent answers by destroying the control, or itself with it.
WORD g_destroyOn = 0;
// Read only while g_destroyOn is nonzero, so setting that one back to 0 disarms both.
bool g_destroyParent = false;

// The note is taken before the window is destroyed, so the notification that sets off the
// destruction is itself on record, and whatever stands after it in g_notes was sent too late.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        g_notes.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        if (g_destroyOn != 0 && HIWORD(wParam) == g_destroyOn)
            DestroyWindow(g_destroyParent ? hwnd : reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::vector<WORD> Codes()
{
    std::vector<WORD> codes;
    for (const Note &n : g_notes)
        codes.push_back(n.code);
    return codes;
}

// Each test gets a parent window of its own and makes its controls in it with Create. Destroying
// the parent takes the controls left in it along, so a test only has to destroy those it replaces
// within a loop.
class EditTest : public ::testing::Test {
protected:
    // Runs once for each suite, so again for EditMeasureTest, which inherits it. The result of the
    // registration is not looked at: a second one that is refused does no harm, as the class is
    // there already.
    static void SetUpTestSuite()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"edit_test_parent";
        RegisterClassW(&wc);
    }

    // Also called in the middle of a test, to make a new parent after the old one has destroyed
    // itself.
    void SetUp() override
    {
        parent_ = CreateWindowExW(0, u"edit_test_parent", u"", WS_VISIBLE, 0, 0, 40, 20,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }

    // The notes are cleared after the window is destroyed, not before: anything a control reports
    // while it goes away would otherwise be left for the next test.
    void TearDown() override
    {
        DestroyWindow(parent_);
        g_notes.clear();
        g_destroyOn = 0;
    }

    // The id goes in the menu argument, as for any child window, and comes back in the notes. What
    // the control reports while it is being made is dropped, so a test starts with no notes. That
    // also means a control made halfway through a test wipes the notes taken until then.
    HWND Create(DWORD style, int cols, int rows, LPCWSTR text = u"")
    {
        HWND h = CreateWindowExW(0, u"edit", text, WS_CHILD | WS_VISIBLE | style, 0, 0, cols, rows,
                                 parent_, reinterpret_cast<HMENU>(UINT_PTR(kId)), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        g_notes.clear();
        return h;
    }

    HWND parent_ = nullptr;
};

// The buffer has one unit more than the text, for the NUL. GetWindowTextW returns the units copied
// without it, and the second resize cuts it off again.
std::u16string Text(HWND h)
{
    std::u16string text(size_t(GetWindowTextLengthW(h)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(h, text.data(), int(text.size()))));
    return text;
}

// As the report writes: at the end, without undo.
void Append(HWND h, const std::u16string &text)
{
    // Start and end both at the length make an empty selection behind the last unit, so the
    // replacement that follows removes nothing. Afterwards the caret stands at the new end.
    int length = GetWindowTextLengthW(h);
    SendMessageW(h, EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Sent straight to the control, past the queue and whatever the focus is, so each unit has been
// handled when the call returns. No WM_KEYDOWN goes with it: Backspace is the character here, not
// the key.
void Type(HWND h, const std::u16string &units)
{
    for (char16_t c : units)
        SendMessageW(h, WM_CHAR, WPARAM(c), 0);
}

// The positions start out as 7 so that a control that leaves them unwritten is noticed. The same
// answer must come back packed, the start in the low word: 1 to 3 gives 0x00030001. EM_GETSEL puts
// the smaller position first, so it doesn't tell at which end the caret is; the view does.
std::pair<DWORD, DWORD> Selection(HWND h)
{
    DWORD start = 7, end = 7;
    LRESULT packed = SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                  reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(packed, LRESULT(DWORD(MAKELONG(start, end))));
    return {start, end};
}

// Looking at the view has an effect of its own: a scroll that an edit left to be done is carried
// out now. Tests that care when that happens have to mind where they call this or Lines.
platform::EditView View(HWND h)
{
    platform::EditView view;
    EXPECT_TRUE(platform::GetEditView(h, view));
    return view;
}

// The lines as shown, without the CR LF or the space they were broken at. They are turned into
// UTF-8 so that a failed comparison prints readable text.
std::vector<std::string> Lines(HWND h)
{
    platform::EditView view = View(h);
    std::vector<std::string> lines;
    for (const platform::EditLine &l : view.lines)
        lines.push_back(platform::ToUtf8(view.text.substr(l.start, l.length)));
    return lines;
}

// Append sends two messages but gets one pair of notifications: moving the selection is not
// reported, only the replacement is, EN_UPDATE before EN_CHANGE. The length of 9 is six letters,
// CR, LF and the x.
TEST_F(EditTest, AppendsAtTheEndAndTellsTheParentOfEachChange)
{
    HWND h = Create(kReportStyle, 20, 5);
    Append(h, u"abc");
    Append(h, u"def\r\n");
    Append(h, u"x");
    EXPECT_EQ(Text(h), u"abcdef\r\nx");
    EXPECT_EQ(GetWindowTextLengthW(h), 9);
    EXPECT_EQ(Selection(h), std::make_pair(DWORD(9), DWORD(9)));
    const Note update{kId, EN_UPDATE, h}, change{kId, EN_CHANGE, h};
    EXPECT_EQ(g_notes, (std::vector<Note>{update, change, update, change, update, change}));

    g_notes.clear();
    Append(h, u"");
    EXPECT_TRUE(g_notes.empty()) << "nothing changed, nothing to tell";
}

TEST_F(EditTest, SetWindowTextReplacesAllAndStartsAtTheTop)
{
    HWND h = Create(kReportStyle, 10, 2);
    for (int i = 0; i < 6; ++i)
        Append(h, u"more\r\n");
    ASSERT_GT(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    g_notes.clear();

    EXPECT_TRUE(SetWindowTextW(h, u"one\r\ntwo\r\nthree"));
    EXPECT_EQ(Text(h), u"one\r\ntwo\r\nthree");
    EXPECT_EQ(Selection(h), std::make_pair(DWORD(0), DWORD(0)));
    EXPECT_EQ(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    EXPECT_TRUE(SetWindowTextW(h, u""));
    EXPECT_EQ(GetWindowTextLengthW(h), 0);
    // Empty text still has one line, an empty one, so the caret has a line to be on.
    EXPECT_EQ(Lines(h), std::vector<std::string>{""});
    EXPECT_EQ(SendMessageW(h, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_TRUE(g_notes.empty()) << "a multi-line control does not report text set whole";
}

// The room is the limit less what stays once the selection is gone, and what doesn't fit is cut
// off the end of the insertion. With limit 10, ten units and 2 to 5 selected, seven stay and three
// of the six new ones go in. The cut is reported with EN_MAXTEXT, ahead of the pair for the
// change.
TEST_F(EditTest, InsertionIsCutToTheRoomUnderTheLimit)
{
    // Stands for no limit in the table only, where 0 already means that no limit is set. It has to
    // be turned into 0 for EM_LIMITTEXT.
    constexpr size_t kUnlimited = size_t(-1);
    struct Case {
        const char *name;
        size_t limit;   // 0: the default; kUnlimited: EM_LIMITTEXT(0)
        size_t initial; // set with SetWindowTextW, which ignores the limit
        DWORD selStart, selEnd;
        size_t insert;
        size_t expectLength;
        bool expectMaxText;
    };
    const Case cases[] = {
        {"fits under the default", 0, 29990, 29990, 29990, 10, 30000, false},
        {"cut at the default", 0, 29990, 29990, 29990, 25, 30000, true},
        {"already over from SetWindowText", 0, 30010, 30010, 30010, 5, 30010, true},
        {"own limit", 10, 0, 0, 0, 15, 10, true},
        {"selection gives its room back", 10, 10, 2, 5, 6, 10, true},
        {"no limit", kUnlimited, 0, 0, 0, 40000, 40000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(kReportStyle, 20, 5);
        EXPECT_EQ(SendMessageW(h, EM_GETLIMITTEXT, 0, 0), 30000);
        if (c.limit != 0)
            SendMessageW(h, EM_LIMITTEXT, c.limit == kUnlimited ? 0 : c.limit, 0);
        if (c.limit != 0 && c.limit != kUnlimited) {
            EXPECT_EQ(SendMessageW(h, EM_GETLIMITTEXT, 0, 0), LRESULT(c.limit));
        }
        std::u16string initial(c.initial, u'a');
        SetWindowTextW(h, initial.c_str());
        ASSERT_EQ(size_t(GetWindowTextLengthW(h)), c.initial);
        SendMessageW(h, EM_SETSEL, c.selStart, c.selEnd);
        g_notes.clear();
        std::u16string insert(c.insert, u'b');
        SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));

        // What stays of the initial text. For text already over the limit this equals the expected
        // length, 30010 of 30010, so an empty piece of the insertion is expected.
        size_t kept = c.initial - (c.selEnd - c.selStart);
        std::u16string expected = initial;
        expected.replace(c.selStart, c.selEnd - c.selStart, insert.substr(0, c.expectLength - kept));
        std::u16string text = Text(h);
        EXPECT_EQ(text.size(), c.expectLength);
        // Compared as a plain truth value, so a failure doesn't print two texts of tens of
        // thousands of units.
        EXPECT_TRUE(text == expected);
        std::vector<WORD> codes;
        if (c.expectMaxText)
            codes.push_back(EN_MAXTEXT);
        // The length alone doesn't show a change: replacing three units by three leaves it at 10.
        // An empty selection with nothing inserted is the one case without the pair.
        if (c.expectLength != c.initial || c.selStart != c.selEnd) {
            codes.push_back(EN_UPDATE);
            codes.push_back(EN_CHANGE);
        }
        EXPECT_EQ(Codes(), codes);
        DestroyWindow(h);
    }
}

// A line that is too long breaks at its last space that allows it, and that space belongs to
// neither line: in ten columns "the quick" is nine and the space after it is dropped. This holds
// too when the space falls just past the edge, as in "abcde fgh" at five. A word that is wider
// than the line is cut at the edge. The text itself is not touched by any of this, which is
// checked first.
TEST_F(EditTest, BreaksOnlyAtCrLfAndWrapsAtTheRightEdge)
{
    struct Case {
        const char *name;
        int width;
        DWORD style;
        std::u16string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", 10, kReportStyle, u"", {""}},
        {"CR LF breaks", 10, 0, u"ab\r\ncd", {"ab", "cd"}},
        {"ends with CR LF", 10, 0, u"ab\r\n", {"ab", ""}},
        {"blank line", 10, 0, u"ab\r\n\r\ncd", {"ab", "", "cd"}},
        {"bare LF is a character", 10, 0, u"ab\ncd", {"ab\ncd"}},
        {"bare CR is a character", 10, 0, u"ab\rcd", {"ab\rcd"}},
        {"LF CR is no break", 10, 0, u"ab\n\rcd", {"ab\n\rcd"}},
        {"exactly the width", 5, 0, u"abcde", {"abcde"}},
        {"word wrap", 10, 0, u"the quick brown fox", {"the quick", "brown fox"}},
        {"space at the edge", 5, 0, u"abcde fgh", {"abcde", "fgh"}},
        {"leading space kept", 6, 0, u" ab cd ef", {" ab cd", "ef"}},
        {"word wider than the line", 4, 0, u"abcdefghij", {"abcd", "efgh", "ij"}},
        {"wraps within each line", 6, 0, u"aa bb cc\r\ndd ee ff", {"aa bb", "cc", "dd ee", "ff"}},
        {"scroll bar takes a column", 11, 0, u"abcdefghijk", {"abcdefghijk"}},
        {"scroll bar takes a column", 11, WS_VSCROLL, u"abcdefghijk", {"abcdefghij", "k"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL | c.style, c.width, 3, c.text.c_str());
        EXPECT_EQ(Text(h), c.text) << "kept exactly as given";
        EXPECT_EQ(Lines(h), c.lines);
        EXPECT_EQ(SendMessageW(h, EM_GETLINECOUNT, 0, 0), LRESULT(c.lines.size()));
        platform::EditView view = View(h);
        // The bar's column is gone from the text width: of 11 columns 10 are left, so the eleventh
        // letter in the last case wraps, while it fits in the case before.
        EXPECT_EQ(view.textWidth, c.style & WS_VSCROLL ? c.width - 1 : c.width);
        EXPECT_EQ(view.vscroll, (c.style & WS_VSCROLL) != 0);
        EXPECT_EQ(view.visibleRows, 3);
        DestroyWindow(h);
    }
}

// With the last argument true, CR, LF and CR LF each make one break. A CR LF must not count twice,
// or an empty line would stand between "ef" and "gh"; two LFs in a row do make one.
TEST(LayOutText, AnyBreakAlsoBreaksAtALoneCrOrLf)
{
    // As the message box lays its text out; the edit control breaks only
    // at CR LF (above).
    struct Case {
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"ab\ncd\ref\r\ngh", 10, {u"ab", u"cd", u"ef", u"gh"}},
        {u"ab\n\ncd", 10, {u"ab", u"", u"cd"}},
        {u"one two three\nfour", 7, {u"one two", u"three", u"four"}},
    };
    for (const Case &c : cases) {
        std::vector<std::u16string> lines;
        for (const platform::EditLine &l : platform::LayOutText(c.text, c.width, true))
            lines.push_back(c.text.substr(l.start, l.length));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(EditTest, KeepsTheCaretInSightAsTextIsAppended)
{
    HWND h = Create(kReportStyle, 21, 3);
    for (int i = 0; i < 10; ++i) {
        Append(h, u"line\r\n");
        platform::EditView view = View(h);
        EXPECT_EQ(view.caretLine, i + 1);
        EXPECT_EQ(view.caretX, 0);
        EXPECT_EQ(view.firstVisible, std::max(0, i - 1));
    }
    EXPECT_EQ(SendMessageW(h, EM_GETLINECOUNT, 0, 0), 11);
    EXPECT_EQ(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), 8);

    Append(h, u"a long last line that wraps");
    platform::EditView view = View(h);
    EXPECT_EQ(view.caretLine, int(view.lines.size()) - 1);
    EXPECT_EQ(view.firstVisible, int(view.lines.size()) - 3);

    // Moving up past the top scrolls back.
    for (int i = 0; i < 5; ++i)
        SendMessageW(h, WM_KEYDOWN, VK_UP, 0);
    view = View(h);
    EXPECT_EQ(view.firstVisible, view.caretLine);

    // The view follows the text when it shrinks.
    SendMessageW(h, EM_SETSEL, 0, -1);
    // The selection from 0 to -1 is the whole text, so one line is left and a first visible line
    // of 9 or 6 would show nothing.
    SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"x"));
    EXPECT_EQ(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(h, EM_GETLINECOUNT, 0, 0), 1);
}

// The view scrolls to the caret when it is next looked at, not at once:
// a control looked at after every edit and one looked at now and then must
// show the same lines whenever both are looked at.
TEST_F(EditTest, ScrollingWhenLookedAtLaterMatchesScrollingAtOnce)
{
    const std::u16string pieces[] = {u" level : 88%\r\n ", u"time left: 34h", u":50m\r\n ",
                                     u"averyveryverylongword ", u"\r\n\r\n\r\n"};
    // Two controls alike get the same edits. The eager one is looked at after every step, the lazy
    // one only on every seventh, so its scrolling for the steps between has to come out the same
    // when made up for later.
    HWND eager = Create(kReportStyle, 13, 4);
    HWND lazy = Create(kReportStyle, 13, 4);
    // A fixed seed makes every run take the same steps, so a step number in a failure can be
    // reached again. The result is taken from the upper bits, as the low bits of such a generator
    // repeat after a short while.
    unsigned seed = 777;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 200; ++step) {
        int what = int(next(9));
        size_t length = size_t(GetWindowTextLengthW(eager));
        // One more than the length, since the position behind the last unit is valid too; it also
        // keeps the divisor from being 0 for empty text. The numbers are drawn before the loop
        // over the controls: drawn inside it, the two would get different edits.
        DWORD a = DWORD(next(unsigned(length) + 1)), b = DWORD(next(unsigned(length) + 1));
        for (HWND h : {eager, lazy}) {
            switch (what) {
            case 0: // move the caret, then add at it
                SendMessageW(h, EM_SETSEL, a, a);
                Type(h, u"x");
                break;
            case 1:
                SendMessageW(h, EM_SETSEL, a, b);
                break;
            case 2:
                if (length > 400)
                    SetWindowTextW(h, u"");
                break;
            case 3: // replace a stretch, then add after it
                SendMessageW(h, EM_SETSEL, a, b);
                SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"y"));
                // This makes the eager control scroll for the first replacement before the second
                // one moves the caret on. The lazy one gets both without a look in between.
                if (h == eager) // looked at in between
                    SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0);
                SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"\r\n\r\n"));
                break;
            default:
                // what is 4 to 8 here, and the remainder by five takes these to 4, 0, 1, 2 and 3:
                // each piece has one chance in nine, and more than half of the steps append.
                Append(h, pieces[size_t(what) % std::size(pieces)]);
                break;
            }
        }
        // Done on every step, even when nothing is compared: it is the look itself that makes this
        // control the eager one.
        platform::EditView seen = View(eager);
        if (step % 7 == 0) {
            platform::EditView later = View(lazy);
            ASSERT_EQ(later.text, seen.text) << "step " << step;
            ASSERT_EQ(later.firstVisible, seen.firstVisible) << "step " << step;
            ASSERT_EQ(later.selEnd, seen.selEnd) << "step " << step;
        }
    }
}

TEST_F(EditTest, LinesAfterEditsMatchTheSameTextLaidOutAfresh)
{
    // Report-like pieces and edits anywhere in the text: the lines kept
    // from before an edit must be those a fresh layout makes.
    const std::u16string pieces[] = {u" battery", u" level : 88%\r\n ", u"time left: 34h",
                                     u":50m\r\n ", u"\r\n", u"averyveryverylongword ", u"a b c d e f",
                                     u"\n", u"  ", u"x\r"};
    for (int width : {7, 12}) {
        SCOPED_TRACE(width);
        // One column more than the width tested, for the scroll bar. The opening run of letters
        // therefore fills its line exactly.
        HWND h = Create(kReportStyle, width + 1, 4);
        unsigned seed = 12345;
        auto next = [&seed](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        // First a CR LF made by two appends right after a full line, then
        // edits at random.
        const std::u16string opening[] = {std::u16string(size_t(width), u'a') + u"\r", u"\n"};
        for (int step = 0; step < 150; ++step) {
            size_t length = size_t(GetWindowTextLengthW(h));
            // The first two steps take the opening pieces in order and draw no number. The CR is a
            // character until the LF arrives and makes a break of the two, so the second append
            // changes how the end of the text before it is laid out.
            switch (step < int(std::size(opening)) ? -1 : int(next(6))) {
            case -1:
                Append(h, opening[step]);
                break;
            case 0:
            case 1:
                Append(h, pieces[next(std::size(pieces))]);
                break;
            case 2: { // type in the middle
                DWORD at = DWORD(next(unsigned(length) + 1));
                SendMessageW(h, EM_SETSEL, at, at);
                // A typed CR goes in as CR LF, so this adds either a place to wrap or a break in
                // the middle of the text, and the lines after it have to move.
                Type(h, next(2) ? u" " : u"\r");
                break;
            }
            case 3: { // delete backwards
                DWORD at = DWORD(next(unsigned(length) + 1));
                SendMessageW(h, EM_SETSEL, at, at);
                Type(h, u"\b");
                break;
            }
            case 4: { // delete a stretch
                DWORD a = DWORD(next(unsigned(length) + 1)), b = DWORD(next(unsigned(length) + 1));
                SendMessageW(h, EM_SETSEL, a, b);
                // When both positions are the same there is no stretch, and the key deletes the
                // character after the caret, or a whole CR LF.
                SendMessageW(h, WM_KEYDOWN, VK_DELETE, 0);
                break;
            }
            default:
                if (length > 300)
                    SetWindowTextW(h, u"");
                break;
            }
            std::u16string text = Text(h);
            // The control made afresh has no lines from before to reuse, so its layout is the
            // measure for the edited one. Text and width must be the same for the two to be
            // comparable.
            HWND fresh = Create(kReportStyle, width + 1, 4, text.c_str());
            platform::EditView edited = View(h), laidOut = View(fresh);
            DestroyWindow(fresh);
            // Has to hold before the loop, which goes by the number of edited lines and would
            // otherwise read past the end of the fresh ones.
            ASSERT_EQ(edited.lines.size(), laidOut.lines.size()) << "step " << step;
            for (size_t i = 0; i < edited.lines.size(); ++i) {
                ASSERT_EQ(edited.lines[i].start, laidOut.lines[i].start) << "step " << step << " line " << i;
                ASSERT_EQ(edited.lines[i].length, laidOut.lines[i].length) << "step " << step << " line " << i;
            }
            // The caret is within the four rows shown after every edit, wherever in the text that
            // was.
            ASSERT_LE(edited.firstVisible, edited.caretLine);
            ASSERT_LT(edited.caretLine, edited.firstVisible + 4);
        }
    }
}

// An edit that would need more lines than the control has rows is refused as a whole, not cut as
// one over the limit is, and EN_MAXTEXT is the only notification.
TEST_F(EditTest, WithoutAutoVScrollRefusesLinesItCannotShow)
{
    HWND h = Create(ES_MULTILINE, 4, 2);
    struct Step {
        std::u16string append;
        std::u16string expectText;
        std::vector<WORD> expectCodes;
    };
    const std::vector<WORD> changed{EN_UPDATE, EN_CHANGE}, refused{EN_MAXTEXT};
    // Each step goes on from the text the one before left, in two rows of four columns. "a" and
    // its break already use both rows, so a second break is refused; "bcd" fits in the second row,
    // and "bcdef" would be five columns wide and wrap.
    const Step steps[] = {
        {u"a\r\n", u"a\r\n", changed},
        {u"b\r\n", u"a\r\n", refused},
        {u"bcd", u"a\r\nbcd", changed},
        {u"ef", u"a\r\nbcd", refused}, // would wrap onto a third line
    };
    for (const Step &s : steps) {
        g_notes.clear();
        Append(h, s.append);
        EXPECT_EQ(Text(h), s.expectText);
        EXPECT_EQ(Codes(), s.expectCodes);
    }
    g_notes.clear();
    // The caret is still at the end, where the last Append put it, so Enter would start a third
    // line.
    Type(h, u"\r");
    EXPECT_EQ(Text(h), u"a\r\nbcd");
    EXPECT_EQ(Codes(), refused);
    EXPECT_EQ(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditTest, TypingAndBackspace)
{
    struct Case {
        const char *name;
        DWORD style;
        std::u16string text;
        DWORD selStart, selEnd;
        std::u16string typed;
        std::u16string expectText;
        DWORD expectCaret;
        // Pairs of EN_UPDATE and EN_CHANGE, one for each unit typed that changes the text. "bc"
        // gives two, Enter one although it adds two units, and a unit that is ignored gives none.
        size_t expectChanges;
    };
    const DWORD multi = ES_MULTILINE | ES_AUTOVSCROLL;
    const Case cases[] = {
        {"inserts at the caret", multi, u"ad", 1, 1, u"bc", u"abcd", 3, 2},
        {"replaces the selection", multi, u"abc", 0, 3, u"x", u"x", 1, 1},
        {"Enter makes CR LF", multi, u"ab", 1, 1, u"\r", u"a\r\nb", 3, 1},
        {"other control units ignored", multi, u"ab", 2, 2, u"\t\n\x01\x1b\x7f", u"ab", 2, 0},
        {"C1 controls ignored", multi, u"ab", 2, 2, u"\u0085\u009b", u"ab", 2, 0},
        {"backspace one unit", multi, u"abc", 2, 2, u"\b", u"ac", 1, 1},
        {"backspace takes CR LF whole", multi, u"a\r\nb", 3, 3, u"\b", u"ab", 1, 1},
        {"backspace after a bare LF", multi, u"a\nb", 2, 2, u"\b", u"ab", 1, 1},
        {"backspace the selection", multi, u"abcd", 1, 3, u"\b", u"ad", 1, 1},
        {"backspace at the start", multi, u"ab", 0, 0, u"\b", u"ab", 0, 0},
        {"read-only ignores typing", multi | ES_READONLY, u"ab", 1, 1, u"x\b\r", u"ab", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(c.style, 20, 3, c.text.c_str());
        SendMessageW(h, EM_SETSEL, c.selStart, c.selEnd);
        g_notes.clear();
        Type(h, c.typed);
        EXPECT_EQ(Text(h), c.expectText);
        EXPECT_EQ(Selection(h), std::make_pair(c.expectCaret, c.expectCaret));
        std::vector<WORD> codes;
        for (size_t i = 0; i < c.expectChanges; ++i) {
            codes.push_back(EN_UPDATE);
            codes.push_back(EN_CHANGE);
        }
        EXPECT_EQ(Codes(), codes);
        DestroyWindow(h);
    }

    HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 20, 3);
    // "ab" leaves room for one unit. Enter needs two and is dropped whole, not put in as a bare
    // CR, and the c after it still fits.
    SendMessageW(h, EM_LIMITTEXT, 3, 0);
    Type(h, u"ab\rc");
    EXPECT_EQ(Text(h), u"abc") << "CR LF does not fit in one unit of room";
}

TEST_F(EditTest, CaretKeys)
{
    struct Case {
        const char *name;
        DWORD style;
        int width;
        std::u16string text;
        DWORD selStart, selEnd;
        // Pressed one after the other in the same control, so the column the caret aims for
        // carries over. From 8, the end of "cdef", Up stops at 2 because "ab" is shorter, and Down
        // returns to 8, not to column 2.
        std::vector<UINT> keys;
        DWORD expectCaret;
        std::u16string expectText; // empty: unchanged
    };
    const DWORD multi = ES_MULTILINE | ES_AUTOVSCROLL;
    const std::u16string three = u"ab\r\ncdef\r\ng"; // lines at 0, 4 and 10
    // Where a line is cut inside a word, its end and the start of the next line are the same
    // position, and the caret there counts as on the next line. End in "abcdefgh" at four columns
    // therefore stops at 3, before the last letter. Where a space was dropped the two differ: in
    // "ab cd" at three columns End goes to 2, and "cd" starts at 3.
    const Case cases[] = {
        {"right steps over CR LF", multi, 10, three, 2, 2, {VK_RIGHT}, 4, u""},
        {"left steps over CR LF", multi, 10, three, 4, 4, {VK_LEFT}, 2, u""},
        {"left at the start", multi, 10, three, 0, 0, {VK_LEFT}, 0, u""},
        {"right at the end", multi, 10, three, 11, 11, {VK_RIGHT}, 11, u""},
        {"right collapses the selection", multi, 10, three, 0, 1, {VK_RIGHT}, 2, u""},
        {"down keeps the column", multi, 10, three, 1, 1, {VK_DOWN}, 5, u""},
        {"down to a shorter line", multi, 10, three, 8, 8, {VK_DOWN}, 11, u""},
        {"up to a shorter line", multi, 10, three, 7, 7, {VK_UP}, 2, u""},
        {"column kept over a short line", multi, 10, three, 8, 8, {VK_UP, VK_DOWN}, 8, u""},
        {"up on the first line", multi, 10, three, 1, 1, {VK_UP}, 1, u""},
        {"down on the last line", multi, 10, three, 10, 10, {VK_DOWN}, 10, u""},
        {"home", multi, 10, three, 6, 6, {VK_HOME}, 4, u""},
        {"end", multi, 10, three, 5, 5, {VK_END}, 8, u""},
        {"down a wrapped line", multi, 4, u"abcdefgh", 1, 1, {VK_DOWN}, 5, u""},
        {"up a wrapped line", multi, 4, u"abcdefgh", 6, 6, {VK_UP}, 2, u""},
        {"end of a line cut in a word", multi, 4, u"abcdefgh", 0, 0, {VK_END}, 3, u""},
        {"end of a word-wrapped line", multi, 3, u"ab cd", 0, 0, {VK_END}, 2, u""},
        {"up from a word-wrapped line", multi, 3, u"ab cd", 4, 4, {VK_UP}, 1, u""},
        {"delete forward", multi, 10, three, 1, 1, {VK_DELETE}, 1, u"a\r\ncdef\r\ng"},
        {"delete takes CR LF whole", multi, 10, three, 2, 2, {VK_DELETE}, 2, u"abcdef\r\ng"},
        {"delete the selection", multi, 10, three, 1, 5, {VK_DELETE}, 1, u"adef\r\ng"},
        {"delete at the end", multi, 10, three, 11, 11, {VK_DELETE}, 11, u""},
        {"read-only ignores delete", multi | ES_READONLY, 10, three, 1, 1, {VK_DELETE}, 1, u""},
        {"back deletes before the caret", multi, 10, three, 6, 6, {VK_ESCAPE}, 5, u"ab\r\ncef\r\ng"},
        {"back takes CR LF whole", multi, 10, three, 4, 4, {VK_ESCAPE}, 2, u"abcdef\r\ng"},
        {"back deletes the selection", multi, 10, three, 1, 5, {VK_ESCAPE}, 1, u"adef\r\ng"},
        {"back at the start", multi, 10, three, 0, 0, {VK_ESCAPE}, 0, u""},
        {"read-only ignores back", multi | ES_READONLY, 10, three, 6, 6, {VK_ESCAPE}, 6, u""},
        {"read-only still moves", multi | ES_READONLY, 10, three, 1, 1, {VK_DOWN}, 5, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(c.style, c.width, 5, c.text.c_str());
        SendMessageW(h, EM_SETSEL, c.selStart, c.selEnd);
        // Only the key message is sent, with no character after it: Esc deletes on WM_KEYDOWN, and
        // the 0x1B that TranslateMessage makes of it is among the characters the control ignores,
        // so one press deletes once.
        for (UINT key : c.keys)
            SendMessageW(h, WM_KEYDOWN, key, 0);
        EXPECT_EQ(Selection(h), std::make_pair(c.expectCaret, c.expectCaret));
        // An empty expectation means the text stays as it was, so a case in this table can't ask
        // for the text to become empty.
        EXPECT_EQ(Text(h), c.expectText.empty() ? c.text : c.expectText);
        DestroyWindow(h);
    }
}

// Runs the loop until everything posted so far has been handled.
void RunPosted()
{
    // Asked for first, yet it comes last: GetMessageW gives the quit only when neither queue has
    // anything left to hand out, and before it would wait. Messages posted by handlers along the
    // way are therefore handled as well, and the loop can't hang.
    PostQuitMessage(0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The selection [start, end) with the caret at one end, once the input
// posted has been handled.
void ExpectSelected(HWND h, DWORD start, DWORD end, DWORD caret)
{
    RunPosted();
    EXPECT_EQ(Selection(h), std::make_pair(start, end));
    // The selection read above has its ends in order, so only the view tells a selection made
    // backwards from one made forwards.
    EXPECT_EQ(View(h).caret, caret);
}

// Shift keeps the anchor where the caret was and moves only the caret, by the same steps as
// without it: from 1, Right goes to 2 and then over the CR LF to 4. When the caret passes the
// anchor the ends change places. A key without Shift moves on from the caret, not from the anchor,
// and leaves an empty selection.
TEST_F(EditTest, ShiftWithTheCaretKeysSelects)
{
    struct Key {
        UINT vk;
        bool shift;
    };
    struct Case {
        const char *name;
        DWORD caret;
        std::vector<Key> keys;
        DWORD expectStart, expectEnd, expectCaret;
    };
    const std::u16string three = u"ab\r\ncdef\r\ng"; // lines at 0, 4 and 10
    const Case cases[] = {
        {"right", 1, {{VK_RIGHT, true}, {VK_RIGHT, true}}, 1, 4, 4},
        {"left, the caret before the anchor", 5, {{VK_LEFT, true}, {VK_LEFT, true}}, 2, 5, 2},
        {"back over the anchor", 5, {{VK_RIGHT, true}, {VK_LEFT, true}, {VK_LEFT, true}}, 4, 5, 4},
        {"down", 1, {{VK_DOWN, true}}, 1, 5, 5},
        {"end", 5, {{VK_END, true}}, 5, 8, 8},
        {"home", 7, {{VK_HOME, true}}, 4, 7, 4},
        {"a key without Shift ends it", 1, {{VK_RIGHT, true}, {VK_RIGHT, false}}, 4, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 10, 5, three.c_str());
        // The keys go to the window with the focus, not to a handle, so the control must have it
        // before they are pressed.
        SetFocus(h);
        SendMessageW(h, EM_SETSEL, c.caret, c.caret);
        for (const Key &k : c.keys)
            platform::PressKey(k.vk, k.shift);
        ExpectSelected(h, c.expectStart, c.expectEnd, c.expectCaret);
        DestroyWindow(h);
    }
}

TEST_F(EditTest, SelectAllAndTheSelectedText)
{
    HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 10, 5, u"ab\r\ncd");
    SetFocus(h);
    EXPECT_EQ(platform::SelectedText(), u"");
    platform::SelectAll();
    RunPosted();
    EXPECT_EQ(platform::SelectedText(), u"ab\r\ncd");
    // The message is sent and takes effect at once, so the selected text can be read without
    // running the loop. Of the six units, 1 to 5 leaves out the first and the last, and these are
    // what remains around the x typed next.
    SendMessageW(h, EM_SETSEL, 1, 5);
    EXPECT_EQ(platform::SelectedText(), u"b\r\nc");
    platform::TypeText(u"x");
    RunPosted();
    EXPECT_EQ(Text(h), u"axd") << "typing replaces the selection";
}

TEST_F(EditTest, PageKeysMoveTheViewAndTheCaretByAPage)
{
    // Twelve lines of two units ("l0" CR LF ...), five shown.
    std::u16string text;
    for (int i = 0; i < 12; ++i)
        text += (i ? u"\r\nl" : u"l") + std::u16string(1, char16_t(u'a' + i));
    HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 10, 5, text.c_str());
    SendMessageW(h, EM_SETSEL, 1, 1);
    struct Step {
        UINT key;
        DWORD caretLine;
        LRESULT firstVisible;
    };
    const Step steps[] = {
        {VK_NEXT, 5, 5},
        {VK_NEXT, 10, 7},  // the view stops at the last page
        {VK_NEXT, 11, 7},  // the caret at the last line
        {VK_PRIOR, 6, 2},
        {VK_PRIOR, 1, 0},
        {VK_PRIOR, 0, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "to line " << step.caretLine);
        SendMessageW(h, WM_KEYDOWN, step.key, 0);
        DWORD caret = step.caretLine * 4 + 1; // the column is kept
        EXPECT_EQ(Selection(h), std::make_pair(caret, caret));
        EXPECT_EQ(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), step.firstVisible);
    }
    EXPECT_EQ(Text(h), text);
}

// The ends may come in either order and are cut to the five units of the text. -1 is special in
// both places and must not be taken for a large position: as the end it means the end of the text,
// and as the start it drops the selection.
TEST_F(EditTest, SetSelNormalisesAndClamps)
{
    struct Case {
        const char *name;
        WPARAM start;
        LPARAM end;
        DWORD expectStart, expectEnd;
    };
    const Case cases[] = {
        {"as given", 1, 3, 1, 3},
        {"reversed", 3, 1, 1, 3},
        {"to the end", 0, -1, 0, 5},
        {"past the end", 2, 99, 2, 5},
        {"both past the end", 50, 60, 5, 5},
        {"-1 removes the selection", WPARAM(-1), 0, 4, 4},
    };
    HWND h = Create(kReportStyle, 20, 3, u"hello");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the case with start -1 a selection to drop: the caret stays at its end, 4, while a
        // start merely cut to the length would give 5.
        SendMessageW(h, EM_SETSEL, 1, 4);
        SendMessageW(h, EM_SETSEL, c.start, c.end);
        EXPECT_EQ(Selection(h), std::make_pair(c.expectStart, c.expectEnd));
        // Without pointers to fill in, the packed result is the whole answer.
        EXPECT_EQ(SendMessageW(h, EM_GETSEL, 0, 0), LRESULT(DWORD(MAKELONG(c.expectStart, c.expectEnd))));
    }
}

// Notifications are sent in the middle of an edit, so the parent can destroy the control while the
// control's own code is still running. Nothing may be sent for it after that: no EN_CHANGE after
// EN_UPDATE, and no EN_UPDATE after EN_MAXTEXT, even though two of the three units would have
// fitted under the limit of 2.
TEST_F(EditTest, ParentDestroyingTheControlOnANotificationHearsNoMore)
{
    struct Case {
        const char *name;
        WORD destroyOn;
        bool parent; // the parent destroys itself, and the control with it
        WPARAM limit;
        std::vector<WORD> expect;
    };
    const Case cases[] = {
        {"control on EN_UPDATE", EN_UPDATE, false, 100, {EN_UPDATE}},
        {"parent on EN_UPDATE", EN_UPDATE, true, 100, {EN_UPDATE}},
        {"control on EN_MAXTEXT", EN_MAXTEXT, false, 2, {EN_MAXTEXT}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(kReportStyle, 20, 5);
        SendMessageW(h, EM_LIMITTEXT, c.limit, 0);
        g_destroyOn = c.destroyOn;
        g_destroyParent = c.parent;
        Append(h, u"abc");
        g_destroyOn = 0;
        EXPECT_EQ(Codes(), c.expect);
        EXPECT_FALSE(IsWindow(h));
        g_notes.clear();
        // parent_ names a window that is gone by now, and the next case needs a live one to make
        // its control in.
        if (c.parent)
            SetUp();
    }
}

// The notes are complete without running the loop, as they are sent during SetFocus. Giving the
// focus to the parent is what takes it from the control.
TEST_F(EditTest, FocusIsReportedToTheParent)
{
    HWND h = Create(kReportStyle, 20, 3);
    SetFocus(h);
    SetFocus(parent_);
    EXPECT_EQ(g_notes, (std::vector<Note>{{kId, EN_SETFOCUS, h}, {kId, EN_KILLFOCUS, h}}));
}

// A display that measures as a proportional font might: characters from
// U+1100 up (CJK, and what a surrogate pair makes) are two units wide, a
// line is two units tall and the scroll bar three wide.
class MeasuringHost : public TestHost {
public:
    int TextWidth(std::u16string_view run) override
    {
        int width = 0;
        // NextCodePoint moves i past a whole surrogate pair, so the pair counts as one character
        // of two units and not as two characters. "ab" and one CJK character measure 4.
        for (size_t i = 0; i < run.size();)
            width += platform::NextCodePoint(run, i) >= 0x1100 ? 2 : 1;
        return width * scale;
    }
    int scale = 1; // a larger font: every character wider
    int LineHeight() override { return 2; }
    int ScrollBarWidth() override { return 3; }
};

class EditMeasureTest : public EditTest {
protected:
    // A member of the fixture, so it is made before SetUp creates the first window and destroyed
    // after TearDown has removed the last one.
    MeasuringHost host_;
};

// Lines are filled by measured width, not by the number of units. Three characters of two don't
// fit in five, so the line ends at four. A character wider than the whole line still gets a line
// to itself, as the layout could not go on otherwise, and a pair is never split between two lines.
TEST_F(EditMeasureTest, WrapsAsTheHostMeasures)
{
    struct Case {
        const char *name;
        int width; // for text: the scroll bar is outside it
        std::u16string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"fits exactly", 6, u"ab\u4E2D\u6587", {"ab\u4E2D\u6587"}},
        {"wide word cut at the edge", 6, u"ab\u4E2D\u6587\u5B57cd", {"ab\u4E2D\u6587", "\u5B57cd"}},
        {"no half a wide character", 5, u"\u5B57\u5B57\u5B57", {"\u5B57\u5B57", "\u5B57"}},
        {"wraps at a space", 6, u"\u4E2D\u6587 \u5B57\u5B57\u5B57", {"\u4E2D\u6587", "\u5B57\u5B57\u5B57"}},
        {"wider than the line", 1, u"\u5B57a", {"\u5B57", "a"}},
        {"surrogate pair kept whole", 2, u"a\U0001F600b", {"a", "\U0001F600", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Three more for the scroll bar this host reports, which leaves the width the case asks
        // for.
        HWND h = Create(WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, c.width + 3, 6, c.text.c_str());
        EXPECT_EQ(Lines(h), c.lines);
        platform::EditView view = View(h);
        EXPECT_EQ(view.textWidth, c.width);
        EXPECT_EQ(view.visibleRows, 3) << "six units tall, lines of two";
        DestroyWindow(h);
    }
}

TEST_F(EditMeasureTest, CaretGoesByWhatTheHostMeasures)
{
    struct Case {
        const char *name;
        std::u16string text;
        DWORD caret;
        std::vector<UINT> keys;
        DWORD expectCaret;
        // In the host's units from the left edge, not a count of characters: after "ab" and one
        // wide character it is 4.
        int expectLine, expectX;
    };
    // Width 6: "ab中文" on the first line, "字cd" on the second.
    const std::u16string text = u"ab\u4E2D\u6587\u5B57cd";
    // Up and Down aim for a place across the line, not for a number of characters. From x 2 the
    // caret lands behind the wide character below, at 5. From x 1 it would be inside that
    // character, so it stops before it, at x 0. The place aimed for is kept: from x 4 down and up
    // again ends at 3, where it began.
    const Case cases[] = {
        {"after a wide character", text, 3, {}, 3, 0, 4},
        {"down to the place below", text, 2, {VK_DOWN}, 5, 1, 2},
        {"down stops short of the goal", text, 1, {VK_DOWN}, 4, 1, 0},
        {"up keeps what it went down with", text, 3, {VK_DOWN, VK_UP}, 3, 0, 4},
        {"end of the cut line", text, 0, {VK_END}, 3, 0, 4},
        {"right over a surrogate pair", u"a\U0001F600b", 1, {VK_RIGHT}, 3, 0, 3},
        {"left over a surrogate pair", u"a\U0001F600b", 3, {VK_LEFT}, 1, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 6, 6, c.text.c_str());
        SendMessageW(h, EM_SETSEL, c.caret, c.caret);
        for (UINT key : c.keys)
            SendMessageW(h, WM_KEYDOWN, key, 0);
        EXPECT_EQ(Selection(h), std::make_pair(c.expectCaret, c.expectCaret));
        platform::EditView view = View(h);
        EXPECT_EQ(view.caretLine, c.expectLine);
        EXPECT_EQ(view.caretX, c.expectX);
        DestroyWindow(h);
    }

    HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 6, 4, u"a\U0001F600");
    SendMessageW(h, EM_SETSEL, 3, 3);
    Type(h, u"\b");
    EXPECT_EQ(Text(h), u"a") << "backspace takes the pair whole";
}

TEST_F(EditMeasureTest, AClickPlacesTheCaretAndTakesTheFocus)
{
    struct Case {
        const char *name;
        int x, y; // in the control, lines two units tall
        DWORD expectCaret;
    };
    // Width 6: "ab中文" on the first line, "字cd" on the second, "ef" below.
    const std::u16string text = u"ab\u4E2D\u6587\u5B57cd\r\nef";
    // The row is y divided by the line height of two, held to the first and last lines, so 20 and
    // -3 still find one. Across, a point inside a character goes to the position before it: x 3
    // lies in the character from 2 to 4 and gives 2. Past the end of a cut line the caret stays on
    // that line, at 3, as with the End key.
    const Case cases[] = {
        {"start of the text", 0, 0, 0},
        {"inside a wide character: before it", 3, 1, 2},
        {"after a wide character", 4, 0, 3},
        {"second line", 3, 2, 6},
        {"past the end of a cut line: where it ends", 9, 0, 3},
        {"past the end of the last line", 9, 4, 11},
        {"below the last line: on it", 1, 20, 10},
        {"above the first line: on it", 1, -3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 6, 6, text.c_str());
        // Puts the focus elsewhere first, so that finding it on the control shows that the click
        // brought it there.
        SetFocus(parent_);
        SendMessageW(h, WM_LBUTTONDOWN, 1, MAKELPARAM(c.x, c.y));
        EXPECT_EQ(Selection(h), std::make_pair(c.expectCaret, c.expectCaret));
        EXPECT_EQ(GetFocus(), h);
        DestroyWindow(h);
    }
}

TEST_F(EditMeasureTest, AHeldPointerSelects)
{
    using platform::Pointer;
    struct Step {
        Pointer what;
        int x, y;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        DWORD expectStart, expectEnd, expectCaret;
    };
    // Width 6: "ab中文" on the first line, "字cd" on the second, "ef" below.
    const std::u16string text = u"ab\u4E2D\u6587\u5B57cd\r\nef";
    // The press sets the anchor and each move while held takes the caret to the place a click
    // there would give: 1 for the press and 6 for x 3 on the second line. Moves before a press or
    // after the release change nothing, so the selection stays empty at the caret.
    const Case cases[] = {
        {"along a line", {{Pointer::Press, 0, 0}, {Pointer::Move, 4, 0}, {Pointer::Release, 4, 0}}, 0, 3, 3},
        {"back from where it was pressed", {{Pointer::Press, 4, 0}, {Pointer::Move, 1, 0}}, 1, 3, 1},
        {"down a line", {{Pointer::Press, 1, 0}, {Pointer::Move, 3, 2}}, 1, 6, 6},
        {"past the last line", {{Pointer::Press, 1, 0}, {Pointer::Move, 9, 40}}, 1, 11, 11},
        {"a move after the release selects nothing",
         {{Pointer::Press, 1, 0}, {Pointer::Release, 1, 0}, {Pointer::Move, 4, 0}}, 1, 1, 1},
        {"a move without a press selects nothing", {{Pointer::Move, 4, 0}}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 6, 6, text.c_str());
        // PointerInView is given no window. The case's control is the one edit control there is,
        // since each case destroys its own at the end.
        for (const Step &step : c.steps)
            platform::PointerInView(step.what, step.x, step.y);
        ExpectSelected(h, c.expectStart, c.expectEnd, c.expectCaret);
        DestroyWindow(h);
    }
}

TEST_F(EditMeasureTest, ANewFontLaysTheTextOutAgain)
{
    HWND h = Create(ES_MULTILINE | ES_AUTOVSCROLL, 8, 20, u"abc def");
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"abc def"}));
    // The host now measures differently, but the control isn't told. At the new scale "abc def" is
    // 14 wide in a control of 8, while "abc" alone is 6, so the text wraps once WM_SETFONT makes
    // the control lay it out again.
    host_.scale = 2;
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"abc def"})) << "kept until told";
    SendMessageW(h, WM_SETFONT, 0, TRUE);
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(View(h).caretX, 0);
}

TEST_F(EditTest, LineScrollMovesTheViewWithinTheText)
{
    struct Case {
        const char *name;
        std::vector<int> scrolls;
        int expectFirst;
    };
    // Ten breaks make eleven lines, so with four rows the last page starts at 7 and a scroll of 50
    // ends there. Several scrolls in a case add up, each held within the text: 2 and then -9 gives
    // 0.
    const Case cases[] = {
        {"down", {2}, 2},
        {"down and back up", {3, -1}, 2},
        {"no further than the last page", {50}, 7},
        {"no higher than the top", {2, -9}, 0},
    };
    std::u16string text;
    for (int i = 0; i < 10; ++i)
        text += u"line\r\n";
    text += u"end";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(kReportStyle, 20, 4, text.c_str());
        for (int lines : c.scrolls)
            EXPECT_TRUE(SendMessageW(h, EM_LINESCROLL, 0, lines));
        EXPECT_EQ(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), c.expectFirst);
        EXPECT_EQ(Selection(h), std::make_pair(DWORD(0), DWORD(0))) << "the caret stays";
        DestroyWindow(h);
    }
}

// Without ES_MULTILINE the creation itself fails. The window is asked for directly because Create
// expects to get one.
TEST_F(EditTest, OnlyTheMultiLineControlIsMade)
{
    EXPECT_EQ(CreateWindowExW(0, u"edit", u"", WS_CHILD | ES_AUTOVSCROLL, 0, 0, 10, 2, parent_, nullptr, nullptr,
                              nullptr),
              nullptr);
}

TEST_F(EditTest, OtherWindowsHaveNoEditView)
{
    platform::EditView view;
    // Called directly, since View takes false for a failure. A window of another class and no
    // window at all both give false.
    EXPECT_FALSE(platform::GetEditView(parent_, view));
    EXPECT_FALSE(platform::GetEditView(nullptr, view));
}

} // namespace
