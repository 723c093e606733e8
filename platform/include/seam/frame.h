// What the user sees, as the core works it out from the foreground window:
// the title, the lines of the report view in sight with the caret and the
// selection, the scroll thumb, the soft keys with their labels, and the
// message box up over the window.  A display host draws a frame and reads
// nothing else of the windows; the text of a frame (FrameText) is what the
// log, the scripted handset's show and a window's drawn-text file write.
#ifndef CELLORA_SEAM_FRAME_H
#define CELLORA_SEAM_FRAME_H

#include <string>
#include <vector>

#include "coredll/coredll.h"

namespace platform {

// One line of the view in sight, without the line break that ends it.
// Every text of a frame but the view's whole text and the box's is as a
// display draws it (ShownText): no control characters.
struct FrameLine {
    std::u16string text;
    // The part of the line selected, in UTF-16 units from its start:
    // [selFrom, selTo); equal when none of it is.
    size_t selFrom = 0;
    size_t selTo = 0;
};

// The report view: the first edit control of the window, when it is shown.
struct FrameView {
    bool shown = false;
    RECT rect{};                  // in the window's client area, the host's units
    int textWidth = 0;            // room for text from rect.left; the scroll bar right of it
    std::u16string text;          // the whole text, as the program wrote it
    std::vector<FrameLine> lines; // in sight, top to bottom; at most rows
    int rows = 0;                 // whole lines the view has room for
    int firstLine = 0;            // of the laid-out text, the one at the top
    int totalLines = 0;
    bool focused = false;
    // The caret, when the view has the focus and the caret's line is in
    // sight: its row among lines, and its distance from the line's start in
    // the host's units, kept inside the text's room.
    bool caretShown = false;
    int caretRow = 0;
    int caretX = 0;
    size_t caretUnit = 0;         // in UTF-16 units from the line's start
    // The caret and the selection [selStart, selEnd) in the whole text, in
    // UTF-16 units from its start, in sight or not, focused or not: where
    // a screen reader reads from.
    size_t caretOffset = 0;
    size_t selStart = 0, selEnd = 0;
    // The scroll bar, when the view has one: the thumb's rows [thumbTop,
    // thumbTop + thumbRows) of rows; no thumb (0 rows) while all the text
    // is in sight.
    bool scrollBar = false;
    int thumbTop = 0;
    int thumbRows = 0;
};

// A soft key: the key that presses it, its label, and how a bar shows both
// ("F1 Refresh").  vk 0: no key there.
struct FrameKey {
    UINT vk = 0;
    std::u16string label;
    std::u16string shown;
};

// The modal message box up over the window.
struct FrameBox {
    bool up = false;
    std::u16string caption;       // as shown
    std::u16string text;          // as the program wrote it
    // The text as a display shows it: at most textWidth wide (the window's
    // width less two characters each side, the host's units), broken at
    // every line break, long lines wrapped, no empty lines at the end.
    int textWidth = 0;
    std::vector<std::u16string> lines;
    UINT type = 0;                // as MessageBoxW was given it: MB_ICONERROR...
    std::u16string button;        // its one button's label
};

struct Frame {
    // Moves with every change that may change what is shown; a host that
    // has drawn a frame of this serial has nothing new to draw.
    unsigned long serial = 0;
    // The foreground top-level window; nullptr, and nothing else set, when
    // there is none.
    HWND window = nullptr;
    std::u16string title;
    int width = 0, height = 0;    // the window's size, the host's units
    FrameView view;
    // The soft-key bar, when the window has one or a message box is up
    // (then its button is the left key and the right one is empty).
    bool bar = false;
    FrameKey keys[2];
    FrameBox box;
    // How many times a window was brought to the front (SetForegroundWindow,
    // another copy's raise among them): a display tells the user when it moves.
    unsigned long raises = 0;
};

// The frame of what the user sees now.
Frame CurrentFrame();
// Its serial, without working the frame out.
unsigned long FrameSerial();

// The frame as the text the user reads: the view's text (UTF-8, each CR LF
// as LF, the last line ended; none without a view), one empty line, then a
// message box that is up: its caption, its text, its button in brackets and
// an empty line.  Empty when no window shows.
std::string FrameText(const Frame &frame);

// Asked by the frame of each child of a built-in class: a soft-key bar
// fills the FrameKey[2] that lParam points to and returns TRUE; any other
// window leaves it and returns 0.
constexpr UINT WM_PLATFORM_SOFTKEYS = 0x7F01;

} // namespace platform

#endif
