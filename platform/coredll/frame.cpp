// The frame: what the user sees of the foreground window, worked out in one
// place for every display.
#include "seam/frame.h"

#include <algorithm>

#include "find.h"
#include "edit.h"
#include "internal.h"
#include "seam/host.h"
#include "seam/keypad.h"
#include "text/printable.h"
#include "text/utf.h"

namespace platform {

namespace {

// The thumb of a bar as tall as the view, for lines [first, first + rows)
// of total: at least a row, as tall as the share in sight, placed as far
// down as the view is.
void PlaceThumb(FrameView &v)
{
    int rows = v.rows, total = v.totalLines;
    // Leaving here keeps thumbRows at 0, and it also guards the divisions below, since total -
    // rows is at least 1 from here on.
    if (rows <= 0 || total <= rows)
        return;
    v.thumbRows = std::max(1, rows * rows / total);
    int travel = rows - v.thumbRows;
    // With 10 rows of 40 lines the thumb is 2 rows and can travel 8. A first line of 15 puts it at
    // 15 * 8 / 30 = 4, and the last possible one, 30, at 8, flush with the bottom.
    v.thumbTop = std::clamp(v.firstLine, 0, total - rows) * travel / (total - rows);
}

void TakeView(Window *top, FrameView &v)
{
    Window *view = FromHandle(FindView(top->handle));
    EditView ev;
    if (!view || !IsVisible(view) || !GetEditView(view->handle, ev))
        return;
    v.shown = true;
    POINT at = OriginIn(view, top);
    LONG width = view->rect.right - view->rect.left, height = view->rect.bottom - view->rect.top;
    v.rect = {at.x, at.y, at.x + width, at.y + height};
    v.textWidth = ev.textWidth;
    v.text = std::move(ev.text);
    v.rows = ev.visibleRows;
    v.firstLine = ev.firstVisible;
    v.totalLines = int(ev.lines.size());
    v.focused = GetFocus() == view->handle;
    for (int r = 0; r < v.rows; ++r) {
        size_t index = size_t(ev.firstVisible) + size_t(r);
        if (ev.firstVisible < 0 || index >= ev.lines.size())
            break;
        const EditLine &line = ev.lines[index];
        FrameLine shown;
        shown.text = ShownText(std::u16string_view(v.text).substr(std::min(line.start, v.text.size()), line.length));
        size_t lineEnd = line.start + line.length;
        if (ev.selStart < lineEnd && ev.selEnd > line.start) {
            shown.selFrom = std::max(ev.selStart, line.start) - line.start;
            shown.selTo = std::min(ev.selEnd, lineEnd) - line.start;
        }
        v.lines.push_back(std::move(shown));
    }
    int caretRow = ev.caretLine - ev.firstVisible;
    if (v.focused && caretRow >= 0 && caretRow < int(v.lines.size())) {
        v.caretShown = true;
        v.caretRow = caretRow;
        // At the end of a full line the caret stays in the text's room.
        v.caretX = std::min(ev.caretX, std::max(ev.textWidth - 1, 0));
        const EditLine &line = ev.lines[size_t(ev.caretLine)];
        v.caretUnit = std::min(ev.caret - line.start, line.length);
    }
    v.caretOffset = std::min(ev.caret, v.text.size());
    v.selStart = std::min(ev.selStart, v.text.size());
    v.selEnd = std::min(ev.selEnd, v.text.size());
    v.scrollBar = ev.vscroll;
    if (v.scrollBar)
        PlaceThumb(v);
}

void TakeKeys(Window *top, Frame &f)
{
    if (f.box.up) {
        f.bar = true;
        ShownKey ok = ShownSoftKey(VK_F1, f.box.button);
        f.keys[0] = {VK_F1, f.box.button, ShownText(ok.text)};
        return;
    }
    if (FindSoftKeyBar(top, f.keys)) {
        f.bar = true;
        for (FrameKey &k : f.keys)
            k.shown = ShownText(ShownSoftKey(k.vk, k.label).text);
    }
}

// The box's text in lines for the room a box has over the window, two
// characters in from each side: every line break (CR LF, a lone CR or LF)
// breaks, and long lines wrap as the edit control's do.
void LayOutBox(int windowWidth, FrameBox &box)
{
    int margin = 2 * CurrentHost().TextWidth(u"M");
    box.textWidth = std::max(1, windowWidth - 2 * margin);
    for (const EditLine &l : LayOutText(box.text, box.textWidth, true))
        box.lines.push_back(ShownText(std::u16string_view(box.text).substr(l.start, l.length)));
    while (box.lines.size() > 1 && box.lines.back().empty())
        box.lines.pop_back();
}

} // namespace

// Asks the children in order and stops at the first that answers nonzero. With keys null the
// answer goes to a scratch array, because a bar writes through lParam regardless.
Window *FindSoftKeyBar(Window *top, FrameKey *keys)
{
    FrameKey ignored[2];
    for (Window *c : top->children) {
        if (c->cls->system && IsLive(c) &&
            SendMessageW(c->handle, WM_PLATFORM_SOFTKEYS, 0, reinterpret_cast<LPARAM>(keys ? keys : ignored)))
            return c;
    }
    return nullptr;
}

unsigned long FrameSerial()
{
    return ChangeCount();
}

Frame CurrentFrame()
{
    Frame f;
    f.serial = ChangeCount();
    f.raises = RaiseCount();
    Window *top = ForegroundWindow();
    if (!top)
        return f;
    f.window = top->handle;
    f.title = ShownText(top->text);
    f.width = top->rect.right - top->rect.left;
    f.height = top->rect.bottom - top->rect.top;
    TakeView(top, f.view);
    if (HWND box = GetMessageBox(top->handle)) {
        f.box.up = true;
        GetMessageBoxText(box, f.box.caption, f.box.text);
        f.box.caption = ShownText(f.box.caption);
        f.box.type = GetMessageBoxType(box);
        f.box.button = u"OK";
        LayOutBox(f.width, f.box);
    }
    TakeKeys(top, f);
    return f;
}

std::string FrameText(const Frame &frame)
{
    std::string text;
    if (!frame.window)
        return text;
    AppendUtf8(text, frame.view.text, Breaks::CrLfAsLf);
    // Text ending in a line break gets no second one here, so "a" and "a" with CR LF both give one
    // line and then the empty line.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += '\n';
    if (frame.box.up) {
        AppendUtf8(text, frame.box.caption);
        text += '\n';
        AppendUtf8(text, frame.box.text, Breaks::CrLfAsLf);
        text += "\n[ ";
        AppendUtf8(text, frame.box.button);
        text += " ]\n\n";
    }
    return text;
}

} // namespace platform
