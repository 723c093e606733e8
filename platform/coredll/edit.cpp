// The edit control (class "edit"): the text lives in the window's own text,
// as for any window; this procedure adds the selection, the text limit, the
// laid-out lines and the notifications to the parent.
//
// Only the multi-line control is here (ES_MULTILINE): the one the program
// makes.  Without ES_MULTILINE, creation fails.
//
// Text is measured by the host, in the units the control's rectangle is in.
// A line ends only at CR LF (a lone CR or LF is an ordinary character) and a
// long line wraps as LayOutText says.
#include "edit.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "seam/host.h"
#include "internal.h"
#include "text/utf.h"

namespace platform {

namespace {

bool IsLineBreakAt(std::u16string_view text, size_t i)
{
    return i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n';
}

// Whether the first n units of text from pos end inside a surrogate pair.
bool CutsAPair(std::u16string_view text, size_t pos, size_t n)
{
    return n > 0 && pos + n < text.size() && IsLowSurrogate(text[pos + n]) && IsHighSurrogate(text[pos + n - 1]);
}

// The most units of text[pos, end) from pos, a surrogate pair never cut,
// that are at most `width` wide.  Widths only grow as text is added: first
// 1, 2, 4... units are measured until too wide, then the answer is halved
// in on, so a long paragraph costs a few measures of its first line rather
// than of all of it (bench/layout_bench: a paste without a break).
size_t UnitsThatFit(std::u16string_view text, size_t pos, size_t end, int width)
{
    Host &host = CurrentHost();
    auto fitsIn = [&](size_t n) { return host.TextWidth(text.substr(pos, n)) <= width; };
    const size_t total = end - pos;
    size_t fits = 0, tooWide = 0;
    for (size_t probe = 1;; probe *= 2) {
        size_t n = std::min(probe, total);
        if (CutsAPair(text, pos, n))
            ++n;
        if (!fitsIn(n)) {
            tooWide = n;
            break;
        }
        fits = n;
        if (n == total)
            return total;
    }
    while (tooWide - fits > 1) {
        size_t mid = fits + (tooWide - fits) / 2;
        if (CutsAPair(text, pos, mid)) {
            if (mid + 1 < tooWide)
                ++mid;
            else if (mid - 1 > fits)
                --mid;
            else
                break;
        }
        if (fitsIn(mid))
            fits = mid;
        else
            tooWide = mid;
    }
    return fits;
}

// The lines of text[pos, end), which holds no line break.
void WrapRun(std::u16string_view text, size_t pos, size_t end, int width, std::vector<EditLine> &lines)
{
    for (;;) {
        size_t fits = UnitsThatFit(text, pos, end, width);
        if (fits == end - pos) {
            lines.push_back({pos, fits});
            return;
        }
        // A space just past the edge breaks the line as well as one inside.
        size_t space = 0;
        for (size_t i = pos + fits; i > pos; --i) {
            if (text[i] == u' ') {
                space = i;
                break;
            }
        }
        if (space != 0) {
            lines.push_back({pos, space - pos});
            pos = space + 1;
        } else {
            // A word wider than the line: cut at the edge, and a character
            // wider than the whole line still takes a line of its own.
            size_t next = pos + fits;
            if (fits == 0)
                NextCodePoint(text, next);
            lines.push_back({pos, next - pos});
            pos = next;
        }
    }
}

} // namespace

std::vector<EditLine> LayOutText(std::u16string_view text, int width, bool anyBreak)
{
    std::vector<EditLine> lines;
    size_t segment = 0;
    for (;;) {
        size_t end = segment;
        while (end < text.size() && !IsLineBreakAt(text, end) &&
               !(anyBreak && (text[end] == u'\r' || text[end] == u'\n')))
            ++end;
        WrapRun(text, segment, end, width, lines);
        if (end >= text.size())
            return lines;
        segment = end + (IsLineBreakAt(text, end) ? 2 : 1);
    }
}

namespace {

constexpr size_t kDefaultLimit = 30000;
// What a limit of 0 means.
constexpr size_t kMaxLimit = 0xFFFFFFFFu;

struct EditState : ControlState {
    // The selection runs from the anchor to the caret, either way round.
    size_t anchor = 0;
    size_t caret = 0;
    bool dragging = false;    // the pointer is held down in the control
    size_t limit = kDefaultLimit;
    int firstVisible = 0;
    int goalX = -1;           // where the caret is kept over a run of Up/Down keys

    // The layout, made again whole when the text or the width changes.
    std::vector<EditLine> lines;
    bool laidOut = false;
    int laidOutWidth = -1;
    // The caret is to be scrolled into view when the layout is next needed:
    // text added at the end, as a report is or as characters typed at once
    // are, is laid out once, not once a piece (bench/layout_bench: typing
    // into a full view).
    bool scrollPending = false;
};

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

EditState *StateOf(HWND hwnd)
{
    return ControlStateOf<EditState>(hwnd, EditWndProc);
}

size_t SelStart(const EditState *s) { return std::min(s->anchor, s->caret); }
size_t SelEnd(const EditState *s) { return std::max(s->anchor, s->caret); }

int TextWidth(const Window *w)
{
    int width = w->rect.right - w->rect.left;
    if (w->style & WS_VSCROLL)
        width -= CurrentHost().ScrollBarWidth();
    return std::max(width, 0);
}

int VisibleRows(const Window *w)
{
    return std::max(w->rect.bottom - w->rect.top, 0) / std::max(CurrentHost().LineHeight(), 1);
}

// Rows the caret is kept within: a control too small to show a line still
// counts as showing one.
int ScrollRows(const Window *w) { return std::max(VisibleRows(w), 1); }

// How far into its line a position is.
int XOf(const std::u16string &text, const EditLine &line, size_t pos)
{
    size_t units = std::min(pos - line.start, line.length);
    return CurrentHost().TextWidth(std::u16string_view(text).substr(line.start, units));
}

int LineOf(const std::vector<EditLine> &lines, size_t pos)
{
    auto after = std::upper_bound(lines.begin(), lines.end(), pos,
                                  [](size_t p, const EditLine &l) { return p < l.start; });
    return after == lines.begin() ? 0 : static_cast<int>(after - lines.begin()) - 1;
}

// The last position the caret can take on a line, from its start: a line
// cut inside a word ends where the next begins, so its end is shown on the
// next line.
size_t LastColumn(const std::u16string &text, const std::vector<EditLine> &lines, int line)
{
    const EditLine &l = lines[line];
    size_t next = static_cast<size_t>(line) + 1;
    if (next < lines.size() && lines[next].start == l.start + l.length && l.length > 0) {
        size_t last = l.length - 1;
        if (last > 0 && IsLowSurrogate(text[l.start + last]) && IsHighSurrogate(text[l.start + last - 1]))
            --last;
        return last;
    }
    return l.length;
}

void ClampFirstVisible(const Window *w, EditState *s)
{
    int most = std::max(static_cast<int>(s->lines.size()) - ScrollRows(w), 0);
    s->firstVisible = std::clamp(s->firstVisible, 0, most);
}

bool ScrollToCaret(Window *w, EditState *s);

void EnsureLayout(Window *w, EditState *s)
{
    const std::u16string &text = w->text;
    int width = std::max(TextWidth(w), 1);
    if (!s->laidOut || width != s->laidOutWidth) {
        s->lines = LayOutText(text, width, false);
        s->laidOut = true;
        s->laidOutWidth = width;
    }
    s->caret = std::min(s->caret, text.size());
    s->anchor = std::min(s->anchor, text.size());
    ClampFirstVisible(w, s);
    if (s->scrollPending) {
        s->scrollPending = false;
        ScrollToCaret(w, s);
    }
}

void TextChanged(EditState *s) { s->laidOut = false; }

// Keeps the caret's line in sight.  True when the view moved.
bool ScrollToCaret(Window *w, EditState *s)
{
    EnsureLayout(w, s);
    int line = LineOf(s->lines, s->caret);
    int rows = ScrollRows(w);
    int first = s->firstVisible;
    if (line < first)
        first = line;
    else if (line >= first + rows)
        first = line - rows + 1;
    if (first == s->firstVisible)
        return false;
    s->firstVisible = first;
    return true;
}

struct Notifier {
    HWND edit;
    HWND parent;
    WORD id;

    explicit Notifier(Window *w)
        : edit(w->handle), parent(w->parent ? w->parent->handle : nullptr), id(LOWORD(w->id))
    {
    }

    void Send(WORD code) const
    {
        if (parent)
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(edit));
    }

    // False once the parent has destroyed the control in answer.
    bool ControlIsThere() const { return FromHandle(edit) != nullptr; }
};

// Without ES_AUTOVSCROLL the control never holds more lines than it shows:
// an insertion that would need more is refused.  False then, with the text
// and selection as they were.
bool ReplaceIfItFits(Window *w, EditState *s, size_t start, size_t end, std::u16string_view insert)
{
    std::u16string before = w->text;
    w->text.replace(start, end - start, insert);
    TextChanged(s);
    s->anchor = s->caret = start + insert.size();
    EnsureLayout(w, s);
    if (static_cast<int>(s->lines.size()) <= ScrollRows(w))
        return true;
    w->text = std::move(before);
    TextChanged(s);
    s->anchor = start;
    s->caret = end;
    EnsureLayout(w, s);
    return false;
}

// Replaces the selection with `insert`, cut to the room under the limit
// (or, when `whole`, dropped if it does not fit, as a key press is), then
// tells the parent.  Nothing of the control is touched after the first
// notification goes out: the parent may change or destroy it meanwhile.
void ReplaceSelection(Window *w, EditState *s, std::u16string_view insert, bool whole)
{
    // Text taken from the control's own is copied before it changes.
    const char16_t *own = w->text.data();
    if (insert.data() >= own && insert.data() <= own + w->text.size()) {
        std::u16string copy(insert);
        ReplaceSelection(w, s, copy, whole);
        return;
    }
    // The selection, kept inside the text.
    size_t length = w->text.size();
    size_t end = std::min(SelEnd(s), length);
    size_t start = std::min(SelStart(s), end);
    // A scroll still to be made is made first, unless this only adds to
    // the end after it: scrolling to the end once then comes to the same.
    if (s->scrollPending && start != length)
        EnsureLayout(w, s);
    size_t kept = length - (end - start);
    size_t room = s->limit > kept ? s->limit - kept : 0;
    bool maxText = insert.size() > room;
    if (maxText)
        insert = insert.substr(0, whole ? 0 : room);
    bool changed = start != end || !insert.empty();
    if (changed && !(w->style & ES_AUTOVSCROLL) && !insert.empty()) {
        changed = ReplaceIfItFits(w, s, start, end, insert);
        maxText = maxText || !changed;
    } else if (changed) {
        w->text.replace(start, end - start, insert);
        TextChanged(s);
        s->anchor = s->caret = start + insert.size();
    }
    if (changed) {
        s->goalX = -1;
        if (w->style & ES_AUTOVSCROLL)
            s->scrollPending = true;
        MarkChanged();
    }
    Notifier notify(w);
    if (maxText) {
        notify.Send(EN_MAXTEXT);
        if (!notify.ControlIsThere())
            return;
    }
    if (changed) {
        notify.Send(EN_UPDATE);
        if (notify.ControlIsThere())
            notify.Send(EN_CHANGE);
    }
}

void DeleteRange(Window *w, EditState *s, size_t start, size_t end)
{
    if (start == end)
        return;
    s->anchor = start;
    s->caret = end;
    ReplaceSelection(w, s, std::u16string_view(), true);
}

// Where a step left or right from pos lands: over a CR LF or a surrogate
// pair at once.
size_t StepLeft(const std::u16string &text, size_t pos)
{
    if (pos >= 2 && (IsLineBreakAt(text, pos - 2) || (IsLowSurrogate(text[pos - 1]) && IsHighSurrogate(text[pos - 2]))))
        return pos - 2;
    return pos > 0 ? pos - 1 : 0;
}

size_t StepRight(const std::u16string &text, size_t pos)
{
    if (pos >= text.size())
        return pos;
    if (IsLineBreakAt(text, pos))
        return pos + 2;
    NextCodePoint(text, pos);
    return pos;
}

void OnChar(Window *w, EditState *s, WCHAR c)
{
    if (w->style & ES_READONLY)
        return;
    const std::u16string &text = w->text;
    size_t end = std::min(SelEnd(s), text.size());
    size_t start = std::min(SelStart(s), end);
    if (c == u'\b') {
        if (start != end)
            DeleteRange(w, s, start, end);
        else
            DeleteRange(w, s, StepLeft(text, std::min(s->caret, text.size())), std::min(s->caret, text.size()));
    } else if (c == u'\r') {
        ReplaceSelection(w, s, u"\r\n", true);
    } else if (!IsControl(c)) {
        // No control character reaches the text, from whichever keyboard.
        ReplaceSelection(w, s, std::u16string_view(&c, 1), true);
    }
}

// False for a key the control leaves to the default handling.
bool OnKeyDown(Window *w, EditState *s, UINT vk)
{
    EnsureLayout(w, s);
    const std::u16string &text = w->text;
    const std::vector<EditLine> &lines = s->lines;
    size_t caret = s->caret;
    int line = LineOf(lines, caret);
    bool vertical = false;
    switch (vk) {
    case VK_LEFT:
        caret = StepLeft(text, caret);
        break;
    case VK_RIGHT:
        caret = StepRight(text, caret);
        break;
    case VK_UP:
    case VK_DOWN: {
        vertical = true;
        if (s->goalX < 0)
            s->goalX = XOf(text, lines[line], caret);
        int target = line + (vk == VK_UP ? -1 : 1);
        if (target >= 0 && target < static_cast<int>(lines.size())) {
            // The last place on the line that is not past the goal.
            size_t start = lines[target].start;
            caret = start + UnitsThatFit(text, start, start + LastColumn(text, lines, target), s->goalX);
        }
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // A page is the rows the control shows: the view moves by it and
        // the caret with it, keeping its row on screen and its column.
        vertical = true;
        if (s->goalX < 0)
            s->goalX = XOf(text, lines[line], caret);
        int page = ScrollRows(w);
        int last = static_cast<int>(lines.size()) - 1;
        int target = std::clamp(line + (vk == VK_PRIOR ? -page : page), 0, last);
        size_t start = lines[target].start;
        caret = start + UnitsThatFit(text, start, start + LastColumn(text, lines, target), s->goalX);
        s->firstVisible += vk == VK_PRIOR ? -page : page;
        ClampFirstVisible(w, s);
        break;
    }
    case VK_HOME:
        caret = lines[line].start;
        break;
    case VK_END:
        caret = lines[line].start + LastColumn(text, lines, line);
        break;
    case VK_ESCAPE:
        // The handset's Back key: in a control with text before the caret it
        // deletes as Backspace does; with nothing to delete it is left to
        // the default handling.
        if ((w->style & ES_READONLY) || (caret == 0 && s->anchor == s->caret))
            return false;
        OnChar(w, s, u'\b');
        return true;
    case VK_DELETE:
        if (w->style & ES_READONLY)
            return true;
        if (s->anchor != s->caret)
            DeleteRange(w, s, SelStart(s), SelEnd(s));
        else
            DeleteRange(w, s, caret, StepRight(text, caret));
        return true;
    default:
        return false;
    }
    if (!vertical)
        s->goalX = -1;
    // With Shift held the selection grows or shrinks to the caret.
    s->caret = caret;
    if (!ShiftIsDown())
        s->anchor = caret;
    ScrollToCaret(w, s);
    MarkChanged();
    return true;
}

// A position as the caller meant it: 32 bits, signed.
int32_t PositionArg(UINT_PTR value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

void OnSetSel(Window *w, EditState *s, WPARAM wParam, LPARAM lParam)
{
    // The selection as it stands, kept inside the text.
    size_t length = w->text.size();
    size_t caret = std::min(s->caret, length);
    size_t anchor = std::min(s->anchor, length);
    int32_t start = PositionArg(wParam);
    int32_t end = PositionArg(static_cast<UINT_PTR>(lParam));
    size_t newStart = caret, newEnd = caret; // no selection, the caret stays
    if (start >= 0) {
        size_t a = std::min(static_cast<size_t>(start), length);
        size_t b = end < 0 ? length : std::min(static_cast<size_t>(end), length);
        newStart = std::min(a, b);
        newEnd = std::max(a, b);
    }
    // A scroll still to be made goes to the caret it was asked for.
    if (s->scrollPending && (newStart != anchor || newEnd != caret))
        EnsureLayout(w, s);
    s->anchor = newStart;
    s->caret = newEnd;
    s->goalX = -1;
    MarkChanged();
}

LRESULT OnGetSel(Window *w, EditState *s, WPARAM wParam, LPARAM lParam)
{
    EnsureLayout(w, s);
    if (DWORD *start = reinterpret_cast<DWORD *>(wParam))
        *start = static_cast<DWORD>(SelStart(s));
    if (DWORD *end = reinterpret_cast<DWORD *>(lParam))
        *end = static_cast<DWORD>(SelEnd(s));
    return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(SelStart(s), SelEnd(s))));
}

void OnSetText(Window *w, EditState *s, LPCWSTR text)
{
    // Copied first: the new text may be read from the old.
    std::u16string copy = text ? std::u16string(text) : std::u16string();
    w->text = std::move(copy);
    TextChanged(s);
    s->anchor = s->caret = 0;
    s->firstVisible = 0;
    s->scrollPending = false;
    s->goalX = -1;
    MarkChanged(); // a multi-line control does not report text set this way
}

// The place under a point of the control (lParam's signed x and y, in its
// own units): on the line under it, the last place not past it.  Above or
// below the lines in sight, the line just past the edge.
size_t PositionAt(Window *w, EditState *s, LPARAM lParam)
{
    EnsureLayout(w, s);
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    int lineHeight = std::max(CurrentHost().LineHeight(), 1);
    int row = y < 0 ? -1 - (-y - 1) / lineHeight : y / lineHeight;
    int rows = ScrollRows(w);
    row = std::clamp(row, -1, rows);
    int line = std::clamp(s->firstVisible + row, 0, static_cast<int>(s->lines.size()) - 1);
    size_t start = s->lines[line].start;
    return start + UnitsThatFit(w->text, start, start + LastColumn(w->text, s->lines, line), std::max(x, 0));
}

LRESULT OnCreate(Window *w, const CREATESTRUCTW *cs)
{
    if (!w || !(w->style & ES_MULTILINE))
        return -1;
    w->text = cs && cs->lpszName ? std::u16string(cs->lpszName) : std::u16string();
    w->control = std::make_unique<EditState>();
    MarkChanged();
    return 0;
}

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = FromHandle(hwnd);
    if (msg == WM_CREATE)
        return OnCreate(w, reinterpret_cast<const CREATESTRUCTW *>(lParam));
    EditState *s = StateOf(hwnd);
    if (!s)
        return DefWindowProcW(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_SETTEXT:
        OnSetText(w, s, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case EM_SETSEL:
        OnSetSel(w, s, wParam, lParam);
        return 0;
    case EM_REPLACESEL: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        ReplaceSelection(w, s, text ? std::u16string_view(text) : std::u16string_view(), false);
        return 0;
    }
    case EM_GETSEL:
        return OnGetSel(w, s, wParam, lParam);
    case EM_LIMITTEXT:
        s->limit = wParam == 0 ? kMaxLimit : std::min(static_cast<size_t>(wParam), kMaxLimit);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_GETLINECOUNT:
        EnsureLayout(w, s);
        return static_cast<LRESULT>(s->lines.size());
    case EM_GETFIRSTVISIBLELINE:
        EnsureLayout(w, s);
        return s->firstVisible;
    case EM_LINESCROLL:
        // Lines down (up when negative); there is no horizontal scrolling.
        EnsureLayout(w, s);
        s->firstVisible += PositionArg(static_cast<UINT_PTR>(lParam));
        ClampFirstVisible(w, s);
        MarkChanged();
        return TRUE;
    case WM_SETFONT:
        // Text measures differently now: laid out again, the caret kept in
        // sight.
        s->laidOut = false;
        s->scrollPending = true;
        MarkChanged();
        return 0;
    case WM_SIZE:
        // Laid out again at the new width when next needed, the caret kept
        // in sight.
        s->scrollPending = true;
        MarkChanged();
        return 0;
    case WM_LBUTTONDOWN:
        // A click or tap, in the control's own units: the caret goes to the
        // last place on the line under it that is not past it, as for Up and
        // Down, and the control takes the focus.  Held and moved, it
        // selects from there.
        s->anchor = s->caret = PositionAt(w, s, lParam);
        s->goalX = -1;
        s->dragging = true;
        SetFocus(hwnd);
        MarkChanged();
        return 0;
    case WM_MOUSEMOVE:
        if (!s->dragging || !(wParam & MK_LBUTTON)) {
            s->dragging = false;
            return 0;
        }
        if (size_t caret = PositionAt(w, s, lParam); caret != s->caret) {
            s->caret = caret;
            ScrollToCaret(w, s);
            MarkChanged();
        }
        return 0;
    case WM_LBUTTONUP:
        s->dragging = false;
        return 0;
    case EM_SCROLLCARET:
        if (ScrollToCaret(w, s))
            MarkChanged();
        return TRUE;
    case WM_CHAR:
        OnChar(w, s, static_cast<WCHAR>(wParam));
        return 0;
    case WM_KEYDOWN:
        if (OnKeyDown(w, s, static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        MarkChanged();
        Notifier(w).Send(msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

bool GetEditView(HWND hwnd, EditView &view)
{
    Window *w = FromHandle(hwnd);
    EditState *s = StateOf(hwnd);
    if (!s)
        return false;
    EnsureLayout(w, s);
    view.text = w->text;
    view.selStart = SelStart(s);
    view.selEnd = SelEnd(s);
    view.caret = s->caret;
    view.lines = s->lines;
    view.firstVisible = s->firstVisible;
    view.visibleRows = VisibleRows(w);
    view.textWidth = TextWidth(w);
    view.caretLine = LineOf(s->lines, s->caret);
    view.caretX = XOf(w->text, s->lines[view.caretLine], s->caret);
    view.vscroll = (w->style & WS_VSCROLL) != 0;
    return true;
}

void RegisterEditClass()
{
    RegisterSystemClass(u"edit", EditWndProc);
}

} // namespace platform
