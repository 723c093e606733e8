// The edit control (class "edit"): the text lives in the window's own text,
// as for any window; this procedure adds the selection, the text limit, the
// laid-out lines and the notifications to the parent.
//
// Layout is one UTF-16 unit a cell.  In a multi-line control a line ends
// only at CR LF (a lone CR or LF is an ordinary character) and a long line
// wraps after the last space that fits, or at the edge when a word is wider
// than the control.  The space a line wraps at belongs to neither line, so
// wrapping never starts a line with the space that broke it.
#include "coredll/edit.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "coredll/internal.h"

namespace platform {
namespace {

constexpr size_t kDefaultLimit = 30000;
// What a limit of 0 means.
constexpr size_t kMultiLineMaxLimit = 0xFFFFFFFFu;
constexpr size_t kSingleLineMaxLimit = 0x7FFFFFFEu;
constexpr size_t kClean = static_cast<size_t>(-1);

struct EditState : ControlState {
    size_t selStart = 0;      // selStart <= selEnd; the caret is at selEnd
    size_t selEnd = 0;
    size_t limit = kDefaultLimit;
    int firstVisible = 0;
    int goalColumn = -1;      // column kept over a run of Up/Down keys

    // The layout, made again only from where the text last changed.
    std::vector<EditLine> lines;
    size_t laidOutLength = 0; // of the text the lines were made for
    int laidOutColumns = -1;
    bool laidOutMultiLine = false;
    size_t dirtyFrom = 0;     // first position changed since, or kClean
    // The caret is to be scrolled into view when the layout is next needed:
    // text added at the end, as a report is, is laid out once, not once a
    // piece.
    bool scrollPending = false;
};

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The state of an edit control (nullptr for any other window, or before
// WM_CREATE): the class's procedure is the one that made it.
EditState *StateOf(Window *w)
{
    if (!w || !w->cls || w->cls->proc != EditWndProc)
        return nullptr;
    return static_cast<EditState *>(w->control.get());
}

bool IsMultiLine(const Window *w) { return (w->style & ES_MULTILINE) != 0; }

int TextColumns(const Window *w)
{
    int columns = w->rect.right - w->rect.left;
    if (w->style & WS_VSCROLL)
        --columns; // the scroll bar
    return std::max(columns, 0);
}

int VisibleRows(const Window *w) { return std::max(w->rect.bottom - w->rect.top, 0); }

// Rows the caret is kept within: a control too small to show a line still
// counts as showing one.
int ScrollRows(const Window *w) { return std::max(VisibleRows(w), 1); }

bool IsLineBreakAt(const std::u16string &text, size_t i)
{
    return i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n';
}

void WrapSegment(const std::u16string &text, size_t pos, size_t end, size_t columns,
                 std::vector<EditLine> &lines)
{
    while (end - pos > columns) {
        size_t space = 0;
        for (size_t i = pos + columns; i > pos; --i) {
            if (text[i] == u' ') {
                space = i;
                break;
            }
        }
        if (space != 0) {
            lines.push_back({pos, space - pos});
            pos = space + 1;
        } else {
            lines.push_back({pos, columns});
            pos += columns;
        }
    }
    lines.push_back({pos, end - pos});
}

// Lays out the text from `from`, where a line starts, to the end.
void LayOutFrom(const std::u16string &text, size_t from, size_t columns, bool multiLine,
                std::vector<EditLine> &lines)
{
    if (!multiLine) {
        lines.push_back({0, text.size()});
        return;
    }
    size_t segment = from;
    for (;;) {
        // The next CR LF: a lone CR is an ordinary character.
        size_t end = text.find(u'\r', segment);
        while (end != text.npos && !IsLineBreakAt(text, end))
            end = text.find(u'\r', end + 1);
        if (end == text.npos)
            end = text.size();
        WrapSegment(text, segment, end, columns, lines);
        if (end >= text.size())
            return;
        segment = end + 2;
    }
}

int LineOf(const std::vector<EditLine> &lines, size_t pos)
{
    auto after = std::upper_bound(lines.begin(), lines.end(), pos,
                                  [](size_t p, const EditLine &l) { return p < l.start; });
    return after == lines.begin() ? 0 : static_cast<int>(after - lines.begin()) - 1;
}

// The last column the caret can take on a line: a line cut inside a word
// ends where the next begins, so its end is shown on the next line.
size_t LastColumn(const std::vector<EditLine> &lines, int line)
{
    const EditLine &l = lines[line];
    size_t next = static_cast<size_t>(line) + 1;
    if (next < lines.size() && lines[next].start == l.start + l.length && l.length > 0)
        return l.length - 1;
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
    int columns = std::max(TextColumns(w), 1);
    bool multiLine = IsMultiLine(w);
    size_t from = kClean;
    if (columns != s->laidOutColumns || multiLine != s->laidOutMultiLine || !multiLine)
        from = 0;
    else if (s->dirtyFrom != kClean)
        from = std::min(s->dirtyFrom, text.size());
    else if (text.size() != s->laidOutLength)
        from = 0; // changed behind the procedure's back

    if (from != kClean) {
        // Where a line ends is decided by its first columns + 1 units, and
        // a CR LF after it by one more: a line whose start lies that far
        // before the change is as it was, and so is everything above it.
        // The rest is laid out again from the first line not kept.
        size_t reach = static_cast<size_t>(columns) + 2;
        auto redo = std::partition_point(s->lines.begin(), s->lines.end(),
                                         [&](const EditLine &l) { return l.start + reach <= from; });
        // A CR LF wholly before the change ends a paragraph the change can't
        // reach: the lines up to it stand too, which for text added at the
        // end leaves only its last paragraph to lay out again.
        auto paragraph = std::partition_point(s->lines.begin(), s->lines.end(),
                                              [&](const EditLine &l) { return l.start + l.length + 2 <= from; });
        while (paragraph > redo && !IsLineBreakAt(text, (paragraph - 1)->start + (paragraph - 1)->length))
            --paragraph;
        redo = std::max(redo, paragraph);
        size_t restart = redo == s->lines.end() ? 0 : redo->start;
        if (redo == s->lines.end())
            redo = s->lines.begin();
        s->lines.erase(redo, s->lines.end());
        LayOutFrom(text, restart, static_cast<size_t>(columns), multiLine, s->lines);
        s->laidOutLength = text.size();
        s->laidOutColumns = columns;
        s->laidOutMultiLine = multiLine;
        s->dirtyFrom = kClean;
    }
    s->selEnd = std::min(s->selEnd, text.size());
    s->selStart = std::min(s->selStart, s->selEnd);
    ClampFirstVisible(w, s);
    if (s->scrollPending) {
        s->scrollPending = false;
        ScrollToCaret(w, s);
    }
}

void TextChangedFrom(EditState *s, size_t pos) { s->dirtyFrom = std::min(s->dirtyFrom, pos); }

// Keeps the caret's line in sight.  True when the view moved.
bool ScrollToCaret(Window *w, EditState *s)
{
    EnsureLayout(w, s);
    int line = LineOf(s->lines, s->selEnd);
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
    // Children go before their parent: while the control is there, so is
    // its parent, which is then called without a lookup.
    Window *parent;
    WORD id;

    explicit Notifier(Window *w) : edit(w->handle), parent(w->parent), id(LOWORD(w->id)) {}

    void Send(WORD code) const
    {
        if (parent)
            CallProcedure(parent, parent->handle, WM_COMMAND, MAKEWPARAM(id, code),
                          reinterpret_cast<LPARAM>(edit));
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
    TextChangedFrom(s, start);
    s->selStart = s->selEnd = start + insert.size();
    EnsureLayout(w, s);
    if (static_cast<int>(s->lines.size()) <= ScrollRows(w))
        return true;
    w->text = std::move(before);
    TextChangedFrom(s, start);
    s->selStart = start;
    s->selEnd = end;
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
    size_t end = std::min(s->selEnd, length);
    size_t start = std::min(s->selStart, end);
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
    if (changed && IsMultiLine(w) && !(w->style & ES_AUTOVSCROLL) && !insert.empty()) {
        changed = ReplaceIfItFits(w, s, start, end, insert);
        maxText = maxText || !changed;
    } else if (changed) {
        std::u16string &text = w->text;
        // Text added at the end, as a report is, is appended: no tail to move.
        if (start == length)
            text.append(insert);
        else
            text.replace(start, end - start, insert);
        TextChangedFrom(s, start);
        s->selStart = s->selEnd = start + insert.size();
    }
    if (changed) {
        s->goalColumn = -1;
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
    s->selStart = start;
    s->selEnd = end;
    ReplaceSelection(w, s, std::u16string_view(), true);
}

void OnChar(Window *w, EditState *s, WCHAR c)
{
    if (w->style & ES_READONLY)
        return;
    EnsureLayout(w, s);
    const std::u16string &text = w->text;
    size_t caret = s->selEnd;
    if (c == u'\b') {
        if (s->selStart != s->selEnd)
            DeleteRange(w, s, s->selStart, s->selEnd);
        else if (caret >= 2 && IsMultiLine(w) && IsLineBreakAt(text, caret - 2))
            DeleteRange(w, s, caret - 2, caret);
        else if (caret > 0)
            DeleteRange(w, s, caret - 1, caret);
    } else if (c == u'\r') {
        if (IsMultiLine(w))
            ReplaceSelection(w, s, u"\r\n", true);
    } else if (c >= 0x20 && c != 0x7F) {
        ReplaceSelection(w, s, std::u16string_view(&c, 1), true);
    }
}

// False for a key the control leaves to the default handling.
bool OnKeyDown(Window *w, EditState *s, UINT vk)
{
    EnsureLayout(w, s);
    const std::u16string &text = w->text;
    const std::vector<EditLine> &lines = s->lines;
    size_t caret = s->selEnd;
    int line = LineOf(lines, caret);
    size_t column = std::min(caret - lines[line].start, lines[line].length);
    bool vertical = false;
    switch (vk) {
    case VK_LEFT:
        if (caret >= 2 && IsLineBreakAt(text, caret - 2))
            caret -= 2;
        else if (caret > 0)
            --caret;
        break;
    case VK_RIGHT:
        if (IsLineBreakAt(text, caret))
            caret += 2;
        else if (caret < text.size())
            ++caret;
        break;
    case VK_UP:
    case VK_DOWN: {
        vertical = true;
        if (s->goalColumn < 0)
            s->goalColumn = static_cast<int>(column);
        int target = line + (vk == VK_UP ? -1 : 1);
        if (target >= 0 && target < static_cast<int>(lines.size()))
            caret = lines[target].start +
                    std::min(static_cast<size_t>(s->goalColumn), LastColumn(lines, target));
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // A page is the rows the control shows: the view moves by it and
        // the caret with it, keeping its row on screen and its column.
        vertical = true;
        if (s->goalColumn < 0)
            s->goalColumn = static_cast<int>(column);
        int page = ScrollRows(w);
        int last = static_cast<int>(lines.size()) - 1;
        int target = std::clamp(line + (vk == VK_PRIOR ? -page : page), 0, last);
        caret = lines[target].start + std::min(static_cast<size_t>(s->goalColumn), LastColumn(lines, target));
        s->firstVisible += vk == VK_PRIOR ? -page : page;
        ClampFirstVisible(w, s);
        break;
    }
    case VK_HOME:
        caret = lines[line].start;
        break;
    case VK_END:
        caret = lines[line].start + LastColumn(lines, line);
        break;
    case VK_ESCAPE:
        // The handset's Back key: in a control with text before the caret it
        // deletes as Backspace does; with nothing to delete it is left to
        // the default handling.
        if ((w->style & ES_READONLY) || (caret == 0 && s->selStart == s->selEnd))
            return false;
        OnChar(w, s, u'\b');
        return true;
    case VK_DELETE:
        if (w->style & ES_READONLY)
            return true;
        if (s->selStart != s->selEnd)
            DeleteRange(w, s, s->selStart, s->selEnd);
        else if (IsLineBreakAt(text, caret))
            DeleteRange(w, s, caret, caret + 2);
        else if (caret < text.size())
            DeleteRange(w, s, caret, caret + 1);
        return true;
    default:
        return false;
    }
    if (!vertical)
        s->goalColumn = -1;
    s->selStart = s->selEnd = caret;
    ScrollToCaret(w, s);
    MarkChanged();
    return true;
}

// The text a caller ends with a nul, as a view, counted in line: every
// piece of a report comes this way.
std::u16string_view NulTerminated(LPCWSTR text)
{
    if (!text)
        return {};
    // Four units a step, each read only once the one before it was no nul.
    for (size_t n = 0;; n += 4) {
        if (text[n] == 0)
            return {text, n};
        if (text[n + 1] == 0)
            return {text, n + 1};
        if (text[n + 2] == 0)
            return {text, n + 2};
        if (text[n + 3] == 0)
            return {text, n + 3};
    }
}

// A position as the caller meant it: 32 bits, signed.
int32_t PositionArg(UINT_PTR value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

void OnSetSel(Window *w, EditState *s, WPARAM wParam, LPARAM lParam)
{
    // The selection as it stands, kept inside the text.
    size_t length = w->text.size();
    size_t caret = std::min(s->selEnd, length);
    size_t anchor = std::min(s->selStart, caret);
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
    s->selStart = newStart;
    s->selEnd = newEnd;
    s->goalColumn = -1;
    MarkChanged();
}

LRESULT OnGetSel(Window *w, EditState *s, WPARAM wParam, LPARAM lParam)
{
    EnsureLayout(w, s);
    if (DWORD *start = reinterpret_cast<DWORD *>(wParam))
        *start = static_cast<DWORD>(s->selStart);
    if (DWORD *end = reinterpret_cast<DWORD *>(lParam))
        *end = static_cast<DWORD>(s->selEnd);
    return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(s->selStart, s->selEnd)));
}

void OnSetText(Window *w, EditState *s, LPCWSTR text)
{
    // Copied first: the new text may be read from the old.
    std::u16string copy = text ? std::u16string(text) : std::u16string();
    w->text = std::move(copy);
    TextChangedFrom(s, 0);
    s->selStart = s->selEnd = 0;
    s->firstVisible = 0;
    s->scrollPending = false;
    s->goalColumn = -1;
    EnsureLayout(w, s);
    MarkChanged();
    // A multi-line control does not report text set this way.
    if (!IsMultiLine(w)) {
        Notifier notify(w);
        notify.Send(EN_UPDATE);
        if (notify.ControlIsThere())
            notify.Send(EN_CHANGE);
    }
}

LRESULT OnCreate(Window *w, const CREATESTRUCTW *cs)
{
    if (!w)
        return -1;
    w->text = cs && cs->lpszName ? std::u16string(cs->lpszName) : std::u16string();
    auto state = std::make_unique<EditState>();
    EditState *s = state.get();
    w->control = std::move(state);
    EnsureLayout(w, s);
    MarkChanged();
    return 0;
}

// All but the messages a report is written with.  Out of line, so that
// those pay nothing for what these need of the stack and registers.
[[gnu::noinline]] LRESULT OtherMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Window *w,
                                       EditState *s)
{
    if (msg == WM_CREATE)
        return OnCreate(w, reinterpret_cast<const CREATESTRUCTW *>(lParam));
    if (!s)
        return DefWindowProcW(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_SETTEXT:
        OnSetText(w, s, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case EM_GETSEL:
        return OnGetSel(w, s, wParam, lParam);
    case EM_LIMITTEXT:
        if (wParam == 0)
            s->limit = IsMultiLine(w) ? kMultiLineMaxLimit : kSingleLineMaxLimit;
        else
            s->limit = std::min(static_cast<size_t>(wParam), kMultiLineMaxLimit);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_GETLINECOUNT:
        EnsureLayout(w, s);
        return static_cast<LRESULT>(s->lines.size());
    case EM_GETFIRSTVISIBLELINE:
        EnsureLayout(w, s);
        return s->firstVisible;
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

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = FromHandle(hwnd);
    // Called only through its class, for a window of it: no need to ask
    // StateOf whose state this is.
    EditState *s = w ? static_cast<EditState *>(w->control.get()) : nullptr;
    if (s) {
        // The length as the default would give it, without a second
        // lookup; tested first, as it needs nothing of the stack.
        if (msg == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(w->text.size());
        if (msg == EM_SETSEL) {
            OnSetSel(w, s, wParam, lParam);
            return 0;
        }
        if (msg == EM_REPLACESEL) {
            ReplaceSelection(w, s, NulTerminated(reinterpret_cast<LPCWSTR>(lParam)), false);
            return 0;
        }
    }
    return OtherMessage(hwnd, msg, wParam, lParam, w, s);
}

} // namespace

bool GetEditView(HWND hwnd, EditView &view)
{
    Window *w = FromHandle(hwnd);
    EditState *s = StateOf(w);
    if (!s)
        return false;
    EnsureLayout(w, s);
    view.text = w->text;
    view.selStart = s->selStart;
    view.selEnd = s->selEnd;
    view.lines = s->lines;
    view.firstVisible = s->firstVisible;
    view.visibleRows = VisibleRows(w);
    view.textColumns = TextColumns(w);
    view.caretLine = LineOf(s->lines, s->selEnd);
    const EditLine &line = s->lines[view.caretLine];
    view.caretColumn = static_cast<int>(std::min(s->selEnd - line.start, line.length));
    view.vscroll = (w->style & WS_VSCROLL) != 0;
    return true;
}

void RegisterEditClass()
{
    RegisterSystemClass(u"edit", EditWndProc);
}

} // namespace platform
