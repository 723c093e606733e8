// The program's report view in the window: the frame's view drawn in a column
// with the platform's margins, centred in the room the window has, with an
// overlay scroll bar in the margin; the pointer, the wheel, touch, the
// keyboard, selection, the clipboard and a context menu turned into the
// core's input.  Private to gtk/.
#ifndef CELLORA_GTK_REPORT_VIEW_H
#define CELLORA_GTK_REPORT_VIEW_H

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "seam/frame.h"

namespace platform::gtk {

class GtkHost;
class TextMeasure;

// The room the program's window is given before the window has a size: the
// whole report at the user's font and text scale.
void DefaultRoom(TextMeasure &measure, int &width, int &height);
// The margin around the report, in logical pixels.
constexpr int kMargin = 12;

class ReportView {
public:
    explicit ReportView(GtkHost &host);
    ~ReportView();
    ReportView(const ReportView &) = delete;
    ReportView &operator=(const ReportView &) = delete;

    GtkWidget *Widget() const { return area_; }
    void Show(const FrameView &view);
    // The user did something: the caret shows, and blinks for a while.
    void Touched();
    // The user pressed a soft key: what the view then shows is told to a
    // screen reader (announced, where the toolkit can).
    void UserActed()
    {
        refreshAsked_ = true;
        topWanted_ = false;
    }
    // The font changed size under the report: its top is brought into
    // sight as it is laid out anew, until the user moves it.
    void ShowTop() { topWanted_ = true; }
    // What the view holds of GTK let go, before its window is destroyed.
    void Release();
    // The font changed: the room is worked out anew.
    void Remeasured();
    // The selected text onto the clipboard.
    void Copy();

    // The lines of the drawn-text file that tell what the view drew.
    std::string DrawnLines(GtkWindow *window) const;
    // Frames drawn so far; called after each one.
    unsigned long Frames() const { return frames_; }
    std::function<void()> drawn;
    // The room for the program's window changed (width, height).
    std::function<void(int, int)> roomChanged;
    // Said to a screen reader after a refresh the user asked for, where
    // the toolkit lets a program announce.
    std::function<void(const std::string &)> announce;

private:
    friend struct ReportInput;
    void Draw(cairo_t *cr, int width, int height);
    void Resized(int width, int height);
    // Where the view's top left is drawn in the area.
    double OriginX() const;
    double OriginY() const;
    bool OverScrollBar(double x) const;
    void ShowScrollBar();
    void Describe();
    void SetDescription(const std::string &text);
    void ShareSelection();
    void MakeMenu();
    void PopUpMenu(double x, double y);

    GtkHost &host_;
    GtkWidget *area_ = nullptr;
    GtkIMContext *im_ = nullptr;
    GtkWidget *menu_ = nullptr;
    GSimpleActionGroup *actions_ = nullptr;
    FrameView view_;
    int width_ = 0, height_ = 0; // the area's, as GTK last gave it
    int columnWidth_ = 0;
    unsigned long frames_ = 0;
    bool released_ = false; // nothing of GTK is touched after Release

    // A drag selects (a mouse), scrolls (a finger) or moves the thumb.
    enum class Drag { None, Select, Scroll, Thumb } drag_ = Drag::None;
    double dragStartX_ = 0, dragStartY_ = 0, dragRows_ = 0;

    // The scroll bar shows while the user scrolls or moves over the view.
    bool scrollBarShown_ = false;
    gint64 scrollBarUntil_ = 0;
    guint scrollBarSource_ = 0;

    // The caret blinks after input, then stays shown.
    bool caretOn_ = true;
    guint blinkSource_ = 0;
    gint64 blinkUntil_ = 0;

    // What the report's accessible description says: the level and the
    // time left (and, where the toolkit gives the view no text interface,
    // the caret's line once the user moves it), changed only by what the
    // user does while the view has the focus.
    std::string described_;
    bool userMoved_ = false;
    bool refreshAsked_ = false;
        bool topWanted_ = false;
    // The selection last shared as the primary selection.
    size_t sharedFrom_ = 0, sharedTo_ = 0;
};

} // namespace platform::gtk

#endif
