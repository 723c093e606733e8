// One top-level window of the program as a GTK window: its title, the
// client area where the view is drawn, the soft-key bar as two buttons at
// the bottom, and a message box up over it as a modal dialog.
// Internal to the platform layer.
#ifndef CELLORA_GTK_TOP_WINDOW_H
#define CELLORA_GTK_TOP_WINDOW_H

#include <string>

#include <gtk/gtk.h>

#include "coredll/coredll.h"
#include "gtk/drawn_text.h"

namespace platform::gtk {

class GtkHost;

// Handset proportions, in logical pixels.
constexpr int kDefaultWidth = 240;
constexpr int kDefaultHeight = 320;

struct TopWindow {
    TopWindow(GtkHost &host, HWND hwnd);
    ~TopWindow();
    TopWindow(const TopWindow &) = delete;
    TopWindow &operator=(const TopWindow &) = delete;

    // Shows what changed in the window tree since the last call.
    void Sync(bool changed);
    void OpenDialog();
    // The client area's size in the core's units, for a window not yet
    // given one by the desktop.
    static void DefaultClientSize(GtkHost &host, int &cols, int &rows);
    void Present();
    // The core's window takes the client area's size (after a resize, or
    // when the font changed).
    void Fit(bool always = false);
    // The user did something: the caret shows, and blinks for a while.
    void Touched();

    GtkHost &host;
    HWND hwnd;
    GtkWindow *window = nullptr;
    GtkWidget *area = nullptr;       // the client area, where the view is drawn
    GtkWidget *bar = nullptr;
    GtkWidget *keys[2] = {};
    GtkIMContext *im = nullptr;
    GtkGesture *drag = nullptr;
    double dragRows = 0;               // drag distance not yet scrolled, in lines
    int areaWidth = 0, areaHeight = 0; // as GTK last gave it

    // The message box shown as a dialog.
    HWND box = nullptr;
    GtkWindow *dialog = nullptr;
    GtkWidget *dialogOk = nullptr;

    std::u16string shownTitle;
    std::u16string shownLabels[2];
    std::u16string describedText;
    bool presented = false;
    bool closed = false;             // the GTK window went with the display

    // The caret blinks after input, then stays shown.
    bool caretOn = true;
    guint blinkSource = 0;
    gint64 blinkUntil = 0;
    unsigned long frames = 0;
    Drawn drawn;                     // what the last frame showed
};

} // namespace platform::gtk

#endif
