#include "screen.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "curses_output.h"
#include "text/printable.h"
#include "text/utf.h"
#include "desktop/desktop.h"
#include "desktop/signals.h"

namespace platform::terminal {

namespace {

// What is drawn for a character: itself, or a stand-in of one cell for one
// the terminal can't show.
char32_t Shown(char32_t c)
{
    c = ShownChar(c);
    if (wcwidth(wchar_t(c)) < 0) // the locale has no such character
        return c == U'\u00B7' ? U'.' : wcwidth(L'\uFFFD') == 1 ? U'\uFFFD' : U'?';
    return c;
}

// The cells that may be drawn on: rows [top, bottom), columns [left, right).
struct Clip {
    int top, bottom, left, right;
    bool Holds(int y, int x, int cells) const
    {
        return y >= top && y < bottom && x >= left && x + cells <= right;
    }
};

// One cell's (or one wide character's two cells') worth: a character and
// those that combine with it, NUL-ended.
void PutGlyph(int y, int x, const wchar_t *glyph, attr_t attr)
{
    cchar_t cell;
    setcchar(&cell, glyph, attr, 0, nullptr);
    mvadd_wch(y, x, &cell);
}

void PutBlank(int y, int x, attr_t attr)
{
    PutGlyph(y, x, L" ", attr);
}

// Draws text from (y, x), each character in the cells CellsOf gives it, the
// characters that combine with one in its cells.  Cells outside clip are
// left alone; of a wide character cut by the clip, the half that shows is
// blank.
void DrawRun(int y, int x, std::u16string_view text, const Clip &clip, attr_t attr)
{
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = NextCodePoint(text, i);
        int cells = CellsOf(c);
        if (cells == 0)
            continue; // combines with nothing drawn
        wchar_t glyph[CCHARW_MAX + 1] = {wchar_t(Shown(c))};
        for (int n = 1; i < text.size();) {
            size_t next = i;
            char32_t mark = NextCodePoint(text, next);
            if (CellsOf(mark) != 0)
                break;
            if (n < CCHARW_MAX)
                glyph[n++] = wchar_t(mark);
            i = next;
        }
        if (clip.Holds(y, x, cells)) {
            PutGlyph(y, x, glyph, attr);
        } else {
            for (int k = 0; k < cells; ++k)
                if (clip.Holds(y, x + k, 1))
                    PutBlank(y, x + k, attr);
        }
        x += cells;
    }
}

void FillRow(int y, int left, int right, attr_t attr)
{
    for (int x = left; x < right; ++x)
        PutBlank(y, x, attr);
}

// Draws the view of the frame, its client area starting at row top.
// Returns whether the view shows its caret, and where.
bool DrawView(const FrameView &view, int top, int rows, int cols, int &caretY, int &caretX)
{
    if (!view.shown)
        return false;
    int y0 = top + view.rect.top, x0 = view.rect.left;
    int width = view.rect.right - view.rect.left;
    int height = view.rows;
    // A view larger than the screen is cut off at the client area's edges.
    Clip clip{std::max(top, y0), std::min(rows - 1, y0 + height), std::max(0, x0), std::min(cols, x0 + width)};
    if (clip.top >= clip.bottom || clip.left >= clip.right)
        return false;

    Clip textClip = clip;
    textClip.right = std::min(clip.right, x0 + view.textWidth);
    for (size_t r = 0; r < view.lines.size(); ++r) {
        const FrameLine &line = view.lines[r];
        std::u16string_view text(line.text);
        int y = y0 + int(r);
        // The selection in reverse video, the rest as it is.
        int selX = x0 + TextCells(text.substr(0, line.selFrom));
        DrawRun(y, x0, text.substr(0, line.selFrom), textClip, A_NORMAL);
        DrawRun(y, selX, text.substr(line.selFrom, line.selTo - line.selFrom), textClip, A_REVERSE);
        DrawRun(y, selX + TextCells(text.substr(line.selFrom, line.selTo - line.selFrom)), text.substr(line.selTo),
                textClip, A_NORMAL);
    }

    if (view.scrollBar && width > 0) {
        int bar = x0 + width - 1;
        for (int r = 0; r < height; ++r) {
            if (!clip.Holds(y0 + r, bar, 1))
                continue;
            if (view.thumbRows && r >= view.thumbTop && r < view.thumbTop + view.thumbRows)
                mvaddch(y0 + r, bar, ' ' | A_REVERSE);
            else
                mvaddch(y0 + r, bar, ACS_CKBOARD);
        }
    }

    caretY = y0 + view.caretRow;
    caretX = x0 + view.caretX;
    return view.caretShown && clip.Holds(caretY, caretX, 1);
}

void DrawMessageBox(const FrameBox &box, int rows, int cols)
{
    if (!box.up || cols < 8 || rows < 5)
        return;
    const std::u16string &caption = box.caption;

    const std::u16string kOk = u"[ " + box.button + u" ]";
    int maxInner = cols - 4;
    // Laid out by the core for the window's width, which is the screen's.
    std::vector<std::u16string_view> lines(box.lines.begin(), box.lines.end());
    int inner = std::max(TextCells(caption) + 2, TextCells(kOk));
    for (std::u16string_view l : lines)
        inner = std::max(inner, TextCells(l));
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
    DrawRun(bottom - 1, left + (boxW - TextCells(kOk)) / 2, kOk, textClip, A_REVERSE);
}

// Like the handset's bar: one key at each end, each shown with the key that
// presses it; between them, where there is room, how to leave.  Returns
// where each key was drawn.
void DrawSoftKeys(int row, int cols, const FrameKey &left, const FrameKey &right, Screen::BarKey drawn[2])
{
    Clip clip{row, row + 1, 0, cols};
    FillRow(row, 0, cols, A_REVERSE);
    int leftEnd = 1 + TextCells(left.shown);
    int rightX = std::max(1, cols - 1 - TextCells(right.shown));
    static const std::u16string kLeave = u"^C Quit";
    int room = rightX - leftEnd;
    if (room >= int(kLeave.size()) + 4)
        DrawRun(row, leftEnd + (room - int(kLeave.size())) / 2, kLeave, clip, A_REVERSE | A_DIM);
    DrawRun(row, rightX, right.shown, clip, A_REVERSE);
    DrawRun(row, 1, left.shown, clip, A_REVERSE | A_BOLD);
    // A click a cell either side of a label still hits it.
    drawn[0] = {row, 0, std::min(leftEnd + 1, cols), left.vk};
    drawn[1] = {row, std::max(rightX - 1, 0), cols, right.vk};
}

// Straight to the terminal, where curses writes to it itself.  False, with
// nothing written, while the terminal takes no output.
bool WriteStraight(const std::string &bytes)
{
    if (!TakesOutputNow(STDOUT_FILENO))
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EINTR)
            break;
    }
    return true;
}

// What RestoreTerminalNow gives back, taken as the screen opens: the
// terminal's modes, and the sequences that leave the screen as curses would
// on its way out.  Plain storage, read by whichever thread ends the process.
struct Ending {
    std::atomic<bool> armed{false};
    std::atomic<bool> titleSet{false};
    std::atomic<bool> cutShort{false}; // what was sent may end inside a sequence
    bool haveModes = false;
    termios modes{};
    char leave[256] = {};
    size_t leaveLength = 0;
};
Ending ending;

void AddLeave(const char *cap)
{
    if (!cap || cap == reinterpret_cast<const char *>(-1))
        return;
    size_t n = strlen(cap);
    if (ending.leaveLength + n <= sizeof ending.leave) {
        memcpy(ending.leave + ending.leaveLength, cap, n);
        ending.leaveLength += n;
    }
}

// The sequences curses sends as it ends, with their padding left out: keypad
// and mouse off, the cursor shown, the screen left.
void TakeLeave()
{
    ending.leaveLength = 0;
    AddLeave(tigetstr(const_cast<char *>("rmkx")));
    const char *mouse = tigetstr(const_cast<char *>("kmous"));
    if (mouse && mouse != reinterpret_cast<const char *>(-1) && std::string_view(mouse).starts_with("\033["))
        AddLeave("\033[?1006l\033[?1000l");
    AddLeave(tigetstr(const_cast<char *>("cnorm")));
    AddLeave(tigetstr(const_cast<char *>("rmcup")));
    // "$<5>" and the like: delays, not characters.
    size_t out = 0;
    for (size_t i = 0; i < ending.leaveLength; ++i) {
        if (ending.leave[i] == '$' && i + 1 < ending.leaveLength && ending.leave[i + 1] == '<') {
            const char *end = static_cast<const char *>(memchr(ending.leave + i, '>', ending.leaveLength - i));
            if (end) {
                i = size_t(end - ending.leave);
                continue;
            }
        }
        ending.leave[out++] = ending.leave[i];
    }
    ending.leaveLength = out;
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

// The modes curses gives the terminal for its screen, set by hand since
// curses only has the pipe: keys one at a time without echo, Ctrl-C still a
// signal (cbreak, not raw), Enter as it comes and no newline translation
// on output (nonl).
void SetScreenModes(termios modes)
{
    modes.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR);
    modes.c_oflag &= ~tcflag_t(ONLCR);
    modes.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL);
    modes.c_lflag |= ISIG;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    // Now, not once the output has drained: it may never drain.
    tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
}

} // namespace

int CellsOf(char32_t c)
{
    if (IsControl(c) || IsSurrogate(c))
        return 1;
    int width = wcwidth(wchar_t(c));
    return width < 0 ? 1 : std::min(width, 2);
}

int TextCells(std::u16string_view text)
{
    int cells = 0;
    for (size_t i = 0; i < text.size();)
        cells += CellsOf(NextCodePoint(text, i));
    return cells;
}

void ClampToScreen(int &cols, int &rows)
{
    cols = std::min(cols, kMaxCols);
    rows = std::min(rows, kMaxRows);
}

bool TerminalSize(int &cols, int &rows)
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    ClampToScreen(cols, rows);
    return true;
}

void RestoreTerminalNow()
{
    // Only calls that are safe from a signal handler: the loop's thread may
    // be anywhere, in curses or in malloc.
    if (!ending.armed.exchange(false))
        return;
    if (ending.haveModes)
        tcsetattr(STDOUT_FILENO, TCSANOW, &ending.modes);
    if (!TakesOutputNow(STDOUT_FILENO))
        return;
    // One try: what doesn't fit now is not waited for.
    static const char kTitleBack[] = "\033[23;0t";
    char out[1 + sizeof ending.leave + sizeof kTitleBack];
    size_t n = 0;
    // A frame sent in part may have stopped inside an escape sequence,
    // which CAN ends.
    if (ending.cutShort)
        out[n++] = '\030';
    memcpy(out + n, ending.leave, ending.leaveLength);
    n += ending.leaveLength;
    if (ending.titleSet) {
        memcpy(out + n, kTitleBack, sizeof kTitleBack - 1);
        n += sizeof kTitleBack - 1;
    }
    ssize_t written = write(STDOUT_FILENO, out, n);
    (void)written;
}

Screen::Screen() = default;

Screen::~Screen()
{
    Close();
}

bool Screen::WriteOut(const std::string &bytes)
{
    if (!out_)
        return WriteStraight(bytes);
    out_->Add(bytes);
    SendOutput();
    return true;
}

bool Screen::SendOutput()
{
    if (!out_)
        return TakesOutputNow(STDOUT_FILENO);
    bool sent = out_->Send();
    ending.cutShort = !sent; // the terminal's last bytes may end inside a sequence
    return sent;
}

int Screen::OutputFd() const
{
    return out_ ? out_->TerminalFd() : STDOUT_FILENO;
}

bool Screen::Open()
{
    if (screen_)
        return true;
    ending.haveModes = tcgetattr(STDOUT_FILENO, &ending.modes) == 0;
    // Whatever size the environment claims, the screen starts small and
    // takes up the terminal's own size, clamped, below.
    use_env(FALSE);
    out_ = std::make_unique<CursesOutput>();
    if (!ending.haveModes || !out_->Start())
        out_.reset();
    screen_ = newterm(nullptr, out_ ? out_->CursesEnd() : stdout, stdin);
    if (!screen_) {
        out_.reset();
        return false;
    }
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
    if (out_)
        SetScreenModes(ending.modes);
    // A pad: reading from it never draws anything.
    keys_ = newpad(1, 1);
    if (!keys_) {
        Close();
        return false;
    }
    keypad(keys_, TRUE);
    nodelay(keys_, TRUE);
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
    int cols, rows;
    if (TerminalSize(cols, rows))
        Resize(cols, rows);
    TakeLeave();
    ending.titleSet = false;
    ending.armed = true;
    SetEndingRestore(RestoreTerminalNow);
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
    if (!WriteOut(out))
        return; // tried again with the next frame
    title_ = title;
    titleSet_ = true;
    ending.titleSet = true;
}

void Screen::Close()
{
    if (!screen_)
        return;
    if (!out_ && !TakesOutputNow(STDOUT_FILENO)) {
        // curses would wait, in its writes and for the output to drain,
        // for as long as nobody reads: the modes are put back by hand, and
        // curses is left as it is for the process's end.
        RestoreTerminalNow();
        screen_ = nullptr;
        keys_ = nullptr;
        flashing_ = flashOffOwed_ = false;
        titleSet_ = false;
        return;
    }
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    if (keys_)
        delwin(keys_);
    keys_ = nullptr;
    delscreen(screen_);
    screen_ = nullptr;
    if (out_) {
        out_->CloseCursesEnd();
        tcsetattr(STDOUT_FILENO, TCSANOW, &ending.modes);
    }
    // Until here the ending's guard, if this waits after all, puts back the
    // modes itself.
    ending.armed = false;
    // The screen the right way round before it goes.
    if (flashing_ || flashOffOwed_)
        WriteOut(flashOff_);
    flashing_ = flashOffOwed_ = false;
    if (titleSet_)
        WriteOut("\033[23;0t"); // the title the terminal had
    titleSet_ = false;
    if (out_) {
        ending.cutShort = !out_->SendWithin(500);
        out_.reset();
    }
}

void Screen::Size(int &cols, int &rows) const
{
    getmaxyx(stdscr, rows, cols);
}

void Screen::Resize(int cols, int rows)
{
    ClampToScreen(cols, rows);
    if (screen_)
        resizeterm(rows, cols);
}

void Screen::Draw(const Frame &frame, bool forceWhole)
{
    if (!screen_)
        return;
    if (flashOffOwed_)
        flashOffOwed_ = !WriteOut(flashOff_);
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    erase();
    barKeys_[0] = barKeys_[1] = BarKey{};
    viewTop_ = viewLeft_ = viewBottom_ = viewRight_ = 0;
    bool caret = false;
    int caretY = 0, caretX = 0;
    if (frame.window && rows >= 1 && cols >= 1) {
        Clip titleClip{0, 1, 0, cols};
        DrawRun(0, 0, frame.title, titleClip, A_BOLD);
        if (rows >= 3 && frame.view.shown) {
            caret = DrawView(frame.view, 1, rows, cols, caretY, caretX);
            viewTop_ = 1 + frame.view.rect.top;
            viewLeft_ = frame.view.rect.left;
            viewBottom_ = std::min(rows - 1, viewTop_ + frame.view.rows);
            viewRight_ = std::min(cols, viewLeft_ + frame.view.textWidth);
        }
        if (frame.box.up)
            viewBottom_ = viewTop_; // the box takes the clicks
        if (frame.box.up) {
            caret = false;
            DrawMessageBox(frame.box, rows, cols);
        }
        if (rows >= 2)
            DrawSoftKeys(rows - 1, cols, frame.keys[0], frame.keys[1], barKeys_);
    }
    if (caret)
        move(caretY, caretX);
    curs_set(caret ? 1 : 0);
    if (forceWhole)
        clearok(curscr, TRUE);
    refresh();
    if (frame.window)
        SetTitle(frame.title);
}

bool Screen::InView(int y, int x, int &viewY, int &viewX) const
{
    if (y < std::max(viewTop_, 1) || y >= viewBottom_ || x < std::max(viewLeft_, 0) || x >= viewRight_)
        return false;
    viewY = y - viewTop_;
    viewX = x - viewLeft_;
    return true;
}

UINT Screen::SoftKeyAt(int y, int x) const
{
    for (const BarKey &k : barKeys_)
        if (k.vk && y == k.row && x >= k.left && x < k.right)
            return k.vk;
    return 0;
}

void Screen::Flash(uint64_t nowMs)
{
    if (!screen_ || flashing_)
        return;
    const char *cap = tigetstr(const_cast<char *>("flash"));
    if (!cap || cap == reinterpret_cast<const char *>(-1)) {
        beep(); // the audible bell, where the terminal shows none
        return;
    }
    // The screen turns over, and back once the delay the terminal asks for
    // has passed: the loop goes on meanwhile rather than sleep through it.
    FlashSteps steps = SplitFlash(cap);
    if (!WriteOut(steps.on))
        return;
    if (steps.off.empty())
        return;
    flashOff_ = steps.off;
    flashEndsMs_ = nowMs + steps.delayMs;
    flashing_ = true;
}

uint64_t Screen::FlashEndsAt() const
{
    return flashing_ ? flashEndsMs_ : UINT64_MAX;
}

bool Screen::EndFlash()
{
    if (!flashing_)
        return true;
    flashing_ = false;
    if (screen_ && !WriteOut(flashOff_))
        flashOffOwed_ = true;
    return !flashOffOwed_;
}

FlashSteps SplitFlash(std::string_view cap)
{
    FlashSteps steps;
    std::string *part = &steps.on;
    for (size_t i = 0; i < cap.size(); ++i) {
        if (cap.compare(i, 2, "$<") == 0) {
            size_t end = cap.find('>', i);
            if (end == std::string_view::npos)
                break;
            // A delay of whole milliseconds, maybe with tenths and flags.
            unsigned ms = 0;
            for (size_t k = i + 2; k < end && cap[k] >= '0' && cap[k] <= '9'; ++k)
                ms = std::min(ms * 10 + unsigned(cap[k] - '0'), 10000u);
            if (part == &steps.on && !steps.on.empty())
                part = &steps.off;
            steps.delayMs += ms;
            i = end;
            continue;
        }
        *part += cap[i];
    }
    return steps;
}

} // namespace platform::terminal
