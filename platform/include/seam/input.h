// The user's input as a host delivers it, and what a host asks of the windows
// beyond the frame: the text selected, the screen's new size.
#ifndef CELLORA_SEAM_INPUT_H
#define CELLORA_SEAM_INPUT_H

#include <cstddef>
#include <string>

#include "coredll/coredll.h"

namespace platform {

// Input waits in a queue of its own, handed out after the messages posted
// (so a command posted by one key's handler runs before the next key).  It
// holds at most this many messages: room for a paste that fills a view of
// the default text limit (30000 units) and the keys around it.  What comes
// while it is full is dropped, as a keyboard buffer that overflows drops
// keys, and a longer paste is cut there.
constexpr size_t kQueuedInputLimit = 32 * 1024;

// A key press on the keypad.  VK_F1 and VK_F2 are the soft keys: they go to
// the message box if one is up (F1 is its OK), else to the soft-key bar of
// the foreground window.  Every other key goes to the focus window as
// WM_KEYDOWN followed, for VK_RETURN and VK_BACK, by its WM_CHAR; with
// shift, Shift is held over it (the caret keys then select).
void PressKey(UINT vk, bool shift = false);
// Each UTF-16 unit as WM_CHAR to the focus window, as far as the queue has
// room (a surrogate pair is not split).  Control characters never reach the
// view's text, whichever host typed them.
void TypeText(const std::u16string &text);

// The pointer over the view of the foreground window, at (x, y) in the
// view's own units (from the top left of FrameView::rect): pressed there (a
// click or tap: the caret goes there), moved while held (the text between
// is selected), let go.
enum class Pointer { Press, Move, Release };
void PointerInView(Pointer what, int x, int y);
// Scrolls the view by lines (up when negative), the caret staying.
void ScrollView(int lines);
// Selects the whole text of the view.
void SelectAll();
// The view's selected text as it stands (line breaks as CR LF), for a host
// to put on its clipboard; empty when nothing is selected.
std::u16string SelectedText();

// The user switches to another program and back: WM_ACTIVATE inactive,
// then active, to the foreground window.
void SwitchAwayAndBack();
// The platform asks the foreground top-level window to close (WM_CLOSE,
// posted).  False when there is no window to ask.
bool RequestClose();
// The same, and when there is no window left to ask, the loop ends.
void AskToClose();

// The host's screen has a new size (see Host::ScreenSize): every top-level
// window that no other owns is given it, as top-level windows fill the
// screen.
void ScreenSizeChanged();
// The host's text metrics changed (the desktop's font or text scale): every
// window lays its text out anew, as a new font (WM_SETFONT) makes it.
void TextMetricsChanged();

} // namespace platform

#endif
