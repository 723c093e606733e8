// The window's size as the user last left it, kept for the next start in a
// small file of the window's own (not the program's state, which starts
// afresh each run): $XDG_STATE_HOME/cellora/window, else
// ~/.local/state/cellora/window.  Private to gtk/.
#ifndef CELLORA_GTK_WINDOW_SIZE_H
#define CELLORA_GTK_WINDOW_SIZE_H

#include <string>

namespace platform::gtk {

struct WindowSize {
    int width = 0, height = 0; // logical pixels; 0 x 0: none kept
    bool Kept() const { return width > 0 && height > 0; }
};

// The largest size taken from the file: anything beyond it is garbled.
constexpr int kLargestKept = 16384;

// The file's text as a size: "width height\n", each within
// [1, kLargestKept]; anything else is no size.
WindowSize ParseWindowSize(const std::string &text);
std::string WindowSizeText(WindowSize size);

// The file's path, or empty when there is no home to keep it in.
std::string WindowSizePath();
// The size kept, or none (a missing, unreadable, oversized or garbled file).
WindowSize LoadWindowSize(const std::string &path);
// Kept by writing a new file beside the old and renaming it over, so that
// a reader never sees half of one; a size of none removes the file.  False
// when it could not be written (the window opens at its fitted size then).
bool SaveWindowSize(const std::string &path, WindowSize size);

} // namespace platform::gtk

#endif
