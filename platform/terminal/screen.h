// The terminal as the handset's screen, drawn with ncurses from a frame: the
// window's title on the top row, its client area below, the soft-key bar on
// the bottom row, and the message box over it while one is up.  Private to
// terminal/.
#ifndef CELLORA_TERMINAL_SCREEN_H
#define CELLORA_TERMINAL_SCREEN_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "coredll/coredll.h"
#include "seam/frame.h"

typedef struct screen SCREEN;
typedef struct _win_st WINDOW;

namespace platform::terminal {

class CursesOutput;

// The cells a character takes, as the user's locale (taken up by the host
// before anything is laid out) gives them: two for a wide East Asian one,
// none for one that combines with the character before it, one for any
// other, a control or one the terminal can't show included (a stand-in of
// one cell is drawn for it).
int CellsOf(char32_t c);
// The cells a run of text takes, drawn as the screen draws it.
int TextCells(std::u16string_view text);

// The most of a terminal the screen draws: any process on the terminal can
// set its size to anything up to 65535 by 65535, and curses keeps several
// cells' worth of memory for each cell it is given and counts them in
// shorts.  Wider than a 4K display in the smallest font, and a few tens of
// megabytes at most; cells past it are left undrawn.
constexpr int kMaxCols = 1024;
constexpr int kMaxRows = 512;
// A terminal's size as the screen takes it up: at most kMaxCols by kMaxRows.
void ClampToScreen(int &cols, int &rows);
// The terminal's size on standard output, so clamped; false when it has
// none to tell.
bool TerminalSize(int &cols, int &rows);

// Puts the terminal's modes back as they were before the screen took it,
// without waiting for anything: its settings at once, and the few bytes
// that leave the screen and show the cursor only if the terminal takes them
// now.  For the end of the process when the output is stuck; safe from any
// thread, and once only.
void RestoreTerminalNow();

class Screen {
public:
    Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;
    ~Screen();

    // Takes over the terminal on standard output, with keys read from
    // standard input.  False (and nothing changed) when the terminal type is
    // one ncurses can't drive.  Curses draws into a pipe of ours, which a
    // thread of ours empties into memory as it fills, and the screen sends
    // that to the terminal through a descriptor of its own that doesn't
    // wait (SendOutput), so no frame of any size waits for the terminal.
    // Without such a descriptor (no /proc), curses writes to the terminal
    // itself, and is drawn only while the terminal has room.
    bool Open();
    // Gives the terminal back exactly as it was found; what of that the
    // terminal doesn't take within half a second is dropped (its modes are
    // put back all the same).
    void Close();
    bool IsOpen() const { return screen_ != nullptr; }

    // Sends what the terminal takes now of the output not yet sent: true
    // once none is left, and a frame can be drawn.  The descriptor to watch
    // for room meanwhile is OutputFd.
    bool SendOutput();
    int OutputFd() const;

    void Size(int &cols, int &rows) const;
    // What the keys are read through: a window of its own that nothing is
    // drawn in, since curses draws a window it reads from that has changed,
    // and would wait to, while the terminal takes no output.
    WINDOW *KeysWindow() const { return keys_; }
    // The terminal changed size: take up the new size, clamped.
    void Resize(int cols, int rows);

    // Draws the frame whole; forceWhole repaints every cell, not just the
    // changed ones (after a resize, or when something else drew over us).
    // Called only once earlier output has gone (SendOutput).
    void Draw(const Frame &frame, bool forceWhole);
    // Visible bell, or the audible one where the terminal has none.  The
    // screen turns back at FlashEndsAt (UINT64_MAX: not flashing), when the
    // loop calls EndFlash; a flash under way is not started again.  No flash
    // while the terminal has no room.
    void Flash(uint64_t nowMs);
    uint64_t FlashEndsAt() const;
    // False when the terminal took no output: the screen turns back at the
    // next Draw.
    bool EndFlash();

    // The soft key drawn at a cell, or 0.
    UINT SoftKeyAt(int y, int x) const;
    // Whether a cell is in the view drawn, and where in the view's own
    // units it is.
    bool InView(int y, int x, int &viewY, int &viewX) const;

    struct BarKey {
        int row = -1, left = 0, right = 0; // cells [left, right) of row
        UINT vk = 0;
    };

private:
    // The terminal's window title as the window's while the screen is ours.
    void SetTitle(const std::u16string &title);
    // After what curses has sent: a title or the flash moves no cursor, so
    // curses's picture of the screen still holds.  False, with nothing
    // written, only where curses writes to the terminal itself and the
    // terminal takes no output now.
    bool WriteOut(const std::string &bytes);

    std::unique_ptr<CursesOutput> out_; // null: curses writes to the terminal itself
    SCREEN *screen_ = nullptr;
    WINDOW *keys_ = nullptr;
    bool titles_ = false;    // the terminal takes titles
    bool titleSet_ = false;  // ...and has ours, its own kept
    std::u16string title_;
    BarKey barKeys_[2];
    int viewTop_ = 0, viewLeft_ = 0, viewBottom_ = 0, viewRight_ = 0; // cells of the view drawn
    bool flashing_ = false;
    bool flashOffOwed_ = false; // to send before the next frame
    uint64_t flashEndsMs_ = 0;
    std::string flashOff_;
};

// The terminal's flash sequence split at its delay: what turns the screen
// over, how long it stays so, what turns it back.  Without a delay it all
// goes at once, in on.
struct FlashSteps {
    std::string on;
    unsigned delayMs = 0;
    std::string off;
};
FlashSteps SplitFlash(std::string_view cap);

} // namespace platform::terminal

#endif
