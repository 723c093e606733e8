#include "terminal/screen.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <errno.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "coredll/edit.h"
#include "coredll/input.h"
#include "coredll/keypad.h"
#include "coredll/utf.h"
#include "coredll/window.h"

namespace platform::terminal {

namespace {

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsControl(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// The cells that may be drawn on: rows [top, bottom), columns [left, right).
struct Clip {
    int top, bottom, left, right;
    bool Holds(int y, int x, int cells) const
    {
        return y >= top && y < bottom && x >= left && x + cells <= right;
    }
};

void PutGlyph(int y, int x, char32_t c, attr_t attr)
{
    wchar_t text[2] = {wchar_t(c), 0};
    cchar_t cell;
    setcchar(&cell, text, attr, 0, nullptr);
    mvadd_wch(y, x, &cell);
}

// What stands for a character that can't take its cells as laid out: the
// layout gives every UTF-16 unit one cell, and the display keeps to it.
char32_t Substitute(char32_t c)
{
    if (IsControl(c))
        return wcwidth(L'\u00B7') == 1 ? U'\u00B7' : U'.';
    return wcwidth(L'\uFFFD') == 1 ? U'\uFFFD' : U'?';
}

// Draws text from (y, x), one cell for each UTF-16 unit; a surrogate pair
// takes its two cells together.  Cells outside clip are left alone.
void DrawRun(int y, int x, std::u16string_view text, const Clip &clip, attr_t attr)
{
    for (size_t i = 0; i < text.size(); ++i, ++x) {
        char32_t c = text[i];
        int cells = 1;
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            cells = 2;
        }
        if (clip.Holds(y, x, cells)) {
            int width = IsControl(c) || IsHighSurrogate(c) || IsLowSurrogate(c) ? -1 : wcwidth(wchar_t(c));
            if (width == cells) {
                PutGlyph(y, x, c, attr);
            } else if (width == 1) {
                PutGlyph(y, x, c, attr);
                PutGlyph(y, x + 1, U' ', attr);
            } else {
                for (int k = 0; k < cells; ++k)
                    PutGlyph(y, x + k, Substitute(c), attr);
            }
        } else if (cells == 2) {
            // Half a pair on screen: blank the half that shows.
            for (int k = 0; k < 2; ++k)
                if (clip.Holds(y, x + k, 1))
                    PutGlyph(y, x + k, U' ', attr);
        }
        if (cells == 2) {
            ++i;
            ++x;
        }
    }
}

void FillRow(int y, int left, int right, attr_t attr)
{
    for (int x = left; x < right; ++x)
        PutGlyph(y, x, U' ', attr);
}

// Word-wrapped lines of at most width units; line breaks in the text (CR LF,
// a lone CR or LF) always break.
std::vector<std::u16string> Wrap(const std::u16string &text, size_t width)
{
    std::vector<std::u16string> lines;
    std::u16string para;
    auto wrapPara = [&](const std::u16string &p) {
        std::u16string line;
        size_t i = 0;
        while (i < p.size()) {
            size_t end = p.find(u' ', i);
            if (end == std::u16string::npos)
                end = p.size();
            std::u16string word = p.substr(i, end - i);
            i = end + 1;
            while (word.size() > width) {
                if (!line.empty()) {
                    lines.push_back(line);
                    line.clear();
                }
                lines.push_back(word.substr(0, width));
                word.erase(0, width);
            }
            if (line.empty())
                line = word;
            else if (line.size() + 1 + word.size() <= width)
                line += u' ' + word;
            else {
                lines.push_back(line);
                line = word;
            }
        }
        lines.push_back(line);
    };
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            wrapPara(para);
            para.clear();
            if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
                ++i;
        } else {
            para += text[i];
        }
    }
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

// The view's screen position: its rectangle is relative to the client area
// of its parent, and the client area of a top-level window starts at row 1.
void ViewOrigin(const Window *view, const Window *top, int &y, int &x)
{
    y = view->rect.top;
    x = view->rect.left;
    for (const Window *p = view->parent; p && p != top; p = p->parent) {
        y += p->rect.top;
        x += p->rect.left;
    }
    y += 1;
}

// Returns whether the view shows its caret, and where.
bool DrawView(HWND top, int rows, int cols, int &caretY, int &caretX)
{
    HWND hview = FindView(top);
    const Window *view = FromHandle(hview);
    EditView ev;
    if (!view || !IsVisible(view) || !GetEditView(hview, ev))
        return false;

    int y0, x0;
    ViewOrigin(view, FromHandle(top), y0, x0);
    int width = view->rect.right - view->rect.left;
    int height = ev.visibleRows;
    // The view keeps its size when the terminal shrinks: it is cut off at
    // the client area's edges.
    Clip clip{std::max(1, y0), std::min(rows - 1, y0 + height), std::max(0, x0),
              std::min(cols, x0 + width)};
    if (clip.top >= clip.bottom || clip.left >= clip.right)
        return false;

    Clip textClip = clip;
    textClip.right = std::min(clip.right, x0 + ev.textColumns);
    for (int r = 0; r < height; ++r) {
        size_t index = size_t(ev.firstVisible) + size_t(r);
        if (ev.firstVisible < 0 || index >= ev.lines.size())
            break;
        const EditLine &line = ev.lines[index];
        if (line.start > ev.text.size())
            continue;
        std::u16string_view run(ev.text);
        run = run.substr(line.start, std::min(line.length, size_t(std::max(ev.textColumns, 0))));
        DrawRun(y0 + r, x0, run, textClip, A_NORMAL);
    }

    if (ev.vscroll && width > 0) {
        int bar = x0 + width - 1;
        int total = int(ev.lines.size());
        int thumb = 0, thumbTop = 0;
        if (height > 0 && total > height) {
            thumb = std::max(1, height * height / total);
            int travel = height - thumb;
            thumbTop = std::clamp(ev.firstVisible, 0, total - height) * travel / (total - height);
        }
        for (int r = 0; r < height; ++r) {
            if (!clip.Holds(y0 + r, bar, 1))
                continue;
            if (thumb && r >= thumbTop && r < thumbTop + thumb)
                mvaddch(y0 + r, bar, ' ' | A_REVERSE);
            else
                mvaddch(y0 + r, bar, ACS_CKBOARD);
        }
    }

    caretY = y0 + ev.caretLine - ev.firstVisible;
    // At the end of a full line the caret stays in the last text column.
    caretX = x0 + std::min(ev.caretColumn, std::max(ev.textColumns - 1, 0));
    return GetFocus() == hview && ev.caretLine >= ev.firstVisible && ev.caretLine < ev.firstVisible + height &&
           clip.Holds(caretY, caretX, 1);
}

void DrawMessageBox(HWND box, int rows, int cols)
{
    std::u16string caption, text;
    if (!GetMessageBoxText(box, caption, text) || cols < 8 || rows < 5)
        return;

    static const std::u16string kOk = u"[ OK ]";
    int maxInner = cols - 4;
    std::vector<std::u16string> lines = Wrap(text, size_t(maxInner));
    int inner = int(std::max(caption.size() + 2, kOk.size()));
    for (const auto &l : lines)
        inner = std::max(inner, int(l.size()));
    inner = std::min(inner, maxInner);
    int clientRows = rows - 2;
    int maxLines = std::max(0, clientRows - 4);
    if (int(lines.size()) > maxLines)
        lines.resize(size_t(maxLines));

    int boxW = inner + 4;
    int boxH = int(lines.size()) + 4;
    int top = 1 + std::max(0, (clientRows - boxH) / 2);
    int left = std::max(0, (cols - boxW) / 2);
    int bottom = top + boxH - 1;
    int right = left + boxW - 1;
    Clip clip{1, rows - 1, 0, cols};

    for (int y = top; y <= bottom; ++y)
        FillRow(y, left, right + 1, A_NORMAL);
    mvaddch(top, left, ACS_ULCORNER);
    mvaddch(top, right, ACS_URCORNER);
    mvaddch(bottom, left, ACS_LLCORNER);
    mvaddch(bottom, right, ACS_LRCORNER);
    for (int x = left + 1; x < right; ++x) {
        mvaddch(top, x, ACS_HLINE);
        mvaddch(bottom, x, ACS_HLINE);
    }
    for (int y = top + 1; y < bottom; ++y) {
        mvaddch(y, left, ACS_VLINE);
        mvaddch(y, right, ACS_VLINE);
    }
    if (!caption.empty()) {
        Clip captionClip{clip.top, clip.bottom, left + 1, right};
        DrawRun(top, left + 2, u" " + caption + u" ", captionClip, A_BOLD);
    }
    Clip textClip{clip.top, clip.bottom, left + 2, right - 1};
    for (size_t i = 0; i < lines.size(); ++i)
        DrawRun(top + 1 + int(i), left + 2, lines[i], textClip, A_NORMAL);
    DrawRun(bottom - 1, left + (boxW - int(kOk.size())) / 2, kOk, textClip, A_REVERSE);
}

// Like the handset's bar: one key at each end, each shown with the key that
// presses it; between them, where there is room, how to leave.  Returns
// where each key was drawn.
void DrawSoftKeys(int row, int cols, const ShownKey &left, const ShownKey &right, Screen::BarKey drawn[2])
{
    Clip clip{row, row + 1, 0, cols};
    FillRow(row, 0, cols, A_REVERSE);
    int leftEnd = 1 + int(left.text.size());
    int rightX = std::max(1, cols - 1 - int(right.text.size()));
    static const std::u16string kLeave = u"^C Quit";
    int room = rightX - leftEnd;
    if (room >= int(kLeave.size()) + 4)
        DrawRun(row, leftEnd + (room - int(kLeave.size())) / 2, kLeave, clip, A_REVERSE | A_DIM);
    DrawRun(row, rightX, right.text, clip, A_REVERSE);
    DrawRun(row, 1, left.text, clip, A_REVERSE | A_BOLD);
    // A click a cell either side of a label still hits it.
    drawn[0] = {row, 0, std::min(leftEnd + 1, cols), left.vk};
    drawn[1] = {row, std::max(rightX - 1, 0), cols, right.vk};
}

// Straight to the terminal, once ncurses has sent its update: a title
// moves no cursor, so ncurses's picture of the screen still holds.
void WriteOut(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EINTR)
            return;
    }
}

// Whether the terminal takes a window title in xterm's way (OSC 2), and a
// stack to keep the one it had: by terminfo's XT flag, a status line that is
// set that way, or the names of the terminal families known to.
bool TakesTitles()
{
    if (tigetflag(const_cast<char *>("XT")) > 0)
        return true;
    const char *tsl = tigetstr(const_cast<char *>("tsl"));
    if (tsl && tsl != reinterpret_cast<const char *>(-1) && std::string_view(tsl).starts_with("\033]"))
        return true;
    const char *term = getenv("TERM");
    static const char *const kFamilies[] = {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty",
                                            "st-", "vte", "gnome", "konsole", "putty", "wezterm"};
    for (const char *family : kFamilies)
        if (term && std::string_view(term).starts_with(family))
            return true;
    return false;
}

} // namespace

Screen::~Screen()
{
    Close();
}

bool Screen::Open()
{
    if (screen_)
        return true;
    // Wide characters in and out of the terminal follow the user's locale;
    // only the screen needs it, so a log run doesn't pay for loading it.
    setlocale(LC_ALL, "");
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_)
        return false;
    set_term(screen_);
    // Without cursor addressing (a "dumb" terminal) there is no screen to
    // draw on.
    const char *cup = tigetstr(const_cast<char *>("cup"));
    if (!cup || cup == reinterpret_cast<const char *>(-1)) {
        Close();
        return false;
    }
    cbreak(); // not raw(): Ctrl-C stays a signal
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // A lone Esc is the Back key: known after this long without more.
    set_escdelay(50);
    // A click on a soft key presses it, as a tap would.  Every event is
    // asked for and the keys take the ones they want: an event outside the
    // mask makes ncurses wait for the next input even in no-delay mode.
    mouseinterval(0);
    mousemask(ALL_MOUSE_EVENTS, nullptr);
    curs_set(0);
    leaveok(stdscr, FALSE);
    titles_ = TakesTitles();
    titleSet_ = false;
    return true;
}

void Screen::SetTitle(const std::u16string &title)
{
    if (!titles_ || (titleSet_ && title == title_))
        return;
    std::string out;
    if (!titleSet_)
        out = "\033[22;0t"; // keep the terminal's own title, to give back
    // Control characters would end the sequence early or be taken as one.
    std::u16string shown;
    for (char16_t c : title)
        if (!IsControl(c))
            shown += c;
    out += "\033]2;" + ToUtf8(shown) + "\007";
    WriteOut(out);
    title_ = title;
    titleSet_ = true;
}

void Screen::Close()
{
    if (!screen_)
        return;
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    if (titleSet_)
        WriteOut("\033[23;0t"); // the title the terminal had
    titleSet_ = false;
}

void Screen::Size(int &cols, int &rows) const
{
    getmaxyx(stdscr, rows, cols);
}

void Screen::Resize(int cols, int rows)
{
    if (screen_)
        resizeterm(rows, cols);
}

void Screen::Draw(HWND top, bool forceWhole)
{
    if (!screen_)
        return;
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    erase();
    barKeys_[0] = barKeys_[1] = BarKey{};
    bool caret = false;
    int caretY = 0, caretX = 0;
    Window *w = FromHandle(top);
    if (w && rows >= 1 && cols >= 1) {
        Clip titleClip{0, 1, 0, cols};
        DrawRun(0, 0, w->text, titleClip, A_BOLD);
        if (rows >= 3)
            caret = DrawView(top, rows, cols, caretY, caretX);
        HWND box = GetMessageBox(top);
        if (box) {
            caret = false;
            DrawMessageBox(box, rows, cols);
        }
        if (rows >= 2) {
            ShownKey left, right;
            SoftKeyBar(top, left, right);
            DrawSoftKeys(rows - 1, cols, left, right, barKeys_);
        }
    }
    if (caret)
        move(caretY, caretX);
    curs_set(caret ? 1 : 0);
    if (forceWhole)
        clearok(curscr, TRUE);
    refresh();
    if (w)
        SetTitle(w->text);
}

UINT Screen::SoftKeyAt(int y, int x) const
{
    for (const BarKey &k : barKeys_)
        if (k.vk && y == k.row && x >= k.left && x < k.right)
            return k.vk;
    return 0;
}

void Screen::Flash()
{
    if (screen_)
        flash();
}

} // namespace platform::terminal
