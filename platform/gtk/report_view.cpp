/*
 * Shows the latest frame in a GTK drawing area and turns what the user does there into keys, text,
 * pointer moves and scrolled lines. The handlers don't edit the text themselves: a change is seen
 * when Show is given the next frame, which it stores in view_, passes to the screen reader and has
 * redrawn. Draw, the hit test and DrawnLines work from that frame and from the size Resized last
 * kept. Two timers, for the caret's blinking and for hiding the scroll bar, hold a bare pointer to
 * the view, so Release must stop them before it goes.
 */
#include "report_view.h"

#include <algorithm>
#include <cmath>

#include "seam/input.h"
#include "text/utf.h"
#include "gtk_host.h"
#include "keys.h"
#include "read_text.h"
#include "report_area.h"
#include "text_measure.h"

namespace platform::gtk {

namespace {

// The report's column: as wide as its lines at the user's font, and no
// wider than a comfortable line even in a maximised window.
constexpr int kReportColumns = 30;
constexpr int kWidestColumns = 44;
// Its lines, and one to spare for a wrapped line.
constexpr int kReportRows = 11;
// The overlay scroll bar: thin at the window's right edge, in the margin.
constexpr double kThumbWidth = 6;
constexpr double kThumbInset = 3;
constexpr int kScrollBarShownMs = 1200;

// The caret's blinking, as the desktop sets it.
struct Blink {
    bool on;
    int periodMs;
    int timeoutS;
};

// The variables are full ints because g_object_get writes a whole int through each pointer. A
// period under 100 ms is raised to 100, so the timer in Touched, at half the period, ticks no
// faster than every 50 ms.
Blink BlinkSettings()
{
    gboolean on = TRUE;
    int period = 1200, timeout = 10;
    g_object_get(gtk_settings_get_default(), "gtk-cursor-blink", &on, "gtk-cursor-blink-time", &period,
                 "gtk-cursor-blink-timeout", &timeout, nullptr);
    return {on != FALSE, std::max(period, 100), std::max(timeout, 0)};
}

GdkRGBA ForegroundOf(GtkWidget *widget)
{
    GdkRGBA color;
#if GTK_CHECK_VERSION(4, 10, 0)
    gtk_widget_get_color(widget, &color);
#else
    gtk_style_context_get_color(gtk_widget_get_style_context(widget), &color);
#endif
    return color;
}

// The radius is half the shorter side, so a 6 pixel wide thumb gets round ends of radius 3.
// Without the new sub-path cairo would draw a line from the current point to the first arc.
void RoundedRect(cairo_t *cr, double x, double y, double w, double h)
{
    double r = std::min(w, h) / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace

// The room for the text alone, without the margins: at 8 pixels a character and 20 a line it is
// 240 by 220.
void DefaultRoom(TextMeasure &measure, int &width, int &height)
{
    width = kReportColumns * measure.CharWidth();
    height = kReportRows * measure.LineHeight();
}

// The handlers of the area's controllers, with the view as their data.
struct ReportInput {
    static ReportView *Of(gpointer data) { return static_cast<ReportView *>(data); }

    static void Draw(GtkDrawingArea *area, cairo_t *cr, int width, int height, gpointer data)
    {
        (void)area;
        Of(data)->Draw(cr, width, height);
    }

    static void Resize(GtkDrawingArea *area, int width, int height, gpointer data)
    {
        (void)area;
        Of(data)->Resized(width, height);
    }

    static gboolean Key(GtkEventControllerKey *controller, guint keyval, guint keycode, GdkModifierType state,
                        gpointer data)
    {
        (void)controller;
        (void)keycode;
        ReportView *v = Of(data);
        v->topWanted_ = false;
        if (keyval == GDK_KEY_Menu || (keyval == GDK_KEY_F10 && (state & GDK_SHIFT_MASK))) {
            v->PopUpMenu(v->OriginX(), v->OriginY());
        } else {
            UINT vk = KeyFromKeyval(keyval);
            // Unknown keys and chords with Ctrl, Alt or Super are left for others to handle, such
            // as the window's shortcuts.
            if (!vk || (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)))
                return FALSE;
            // Shift is passed on only with the caret keys; with another key it is dropped.
            PressKey(vk, (state & GDK_SHIFT_MASK) && IsCaretKey(vk));
            v->userMoved_ = true;
        }
        v->Touched();
        return TRUE;
    }

    static void Commit(GtkIMContext *im, const char *text, gpointer data)
    {
        (void)im;
        std::u16string typed;
        for (char32_t c : FromUtf8(text)) {
            // Line breaks and tabs are keys of their own, not text.
            if (!IsControl(c))
                AppendUtf16(typed, c);
        }
        if (!typed.empty())
            TypeText(typed);
        Of(data)->topWanted_ = false;
        Of(data)->Touched();
    }

    static void DragBegin(GtkGestureDrag *gesture, double x, double y, gpointer data)
    {
        ReportView *v = Of(data);
        v->topWanted_ = false;
        gtk_widget_grab_focus(v->area_);
        GdkDevice *device = gtk_gesture_get_device(GTK_GESTURE(gesture));
        bool finger = device && gdk_device_get_source(device) == GDK_SOURCE_TOUCHSCREEN;
        v->dragStartX_ = x;
        v->dragStartY_ = y;
        v->dragRows_ = 0;
        // The bar is tested before the finger, so that a touch on the bar drags the thumb while a
        // touch elsewhere scrolls the text. What is chosen here holds until DragEnd.
        if (v->OverScrollBar(x) && v->view_.thumbRows > 0) {
            v->drag_ = ReportView::Drag::Thumb;
            v->ShowScrollBar();
        } else if (finger) {
            v->drag_ = ReportView::Drag::Scroll;
        } else {
            v->drag_ = ReportView::Drag::Select;
            // The position is given in pixels from the column's corner, not the area's, so the
            // origin is taken off.
            PointerInView(Pointer::Press, int(x - v->OriginX()), int(y - v->OriginY()));
            v->userMoved_ = true;
        }
        v->Touched();
    }

    static void DragUpdate(GtkGestureDrag *gesture, double dx, double dy, gpointer data)
    {
        (void)gesture;
        ReportView *v = Of(data);
        int lineHeight = std::max(1, v->host_.LineHeight());
        double rows = 0;
        switch (v->drag_) {
        case ReportView::Drag::Select:
            PointerInView(Pointer::Move, int(v->dragStartX_ + dx - v->OriginX()),
                          int(v->dragStartY_ + dy - v->OriginY()));
            return;
        case ReportView::Drag::Scroll:
            // The finger pulls the text: down shows what is above.
            rows = -dy / lineHeight;
            break;
        case ReportView::Drag::Thumb: {
            // The thumb follows the pointer over the track, the view's
            // lines in proportion.
            double track = std::max(1, v->view_.rows) * double(lineHeight);
            // A drag over the whole track passes the whole text: with 10 rows of 20 pixels and 40
            // lines the track is 200 pixels, and 50 of them are 10 lines.
            rows = dy * v->view_.totalLines / track;
            v->ShowScrollBar();
            break;
        }
        case ReportView::Drag::None:
            return;
        }
        // rows is measured from the drag's start and dragRows_ is how much of it has been
        // scrolled, so only the difference is sent, in whole lines. With lines of 20 pixels, a
        // finger pulled up 50 gives 2.5 rows and scrolls 2; at 70 it gives 3.5, which less 2 is
        // 1.5, and scrolls 1 more. The fraction isn't lost, as it stays in rows.
        int lines = int(std::trunc(rows - v->dragRows_));
        v->dragRows_ += lines;
        if (lines)
            ScrollView(lines);
    }

    static void DragEnd(GtkGestureDrag *gesture, double dx, double dy, gpointer data)
    {
        (void)gesture;
        ReportView *v = Of(data);
        if (v->drag_ == ReportView::Drag::Select)
            PointerInView(Pointer::Release, int(v->dragStartX_ + dx - v->OriginX()),
                          int(v->dragStartY_ + dy - v->OriginY()));
        v->drag_ = ReportView::Drag::None;
    }

    static void SecondaryClick(GtkGestureClick *gesture, int presses, double x, double y, gpointer data)
    {
        (void)gesture;
        (void)presses;
        Of(data)->PopUpMenu(x, y);
    }

    static void LongPress(GtkGestureLongPress *gesture, double x, double y, gpointer data)
    {
        (void)gesture;
        Of(data)->PopUpMenu(x, y);
    }

    static gboolean Scroll(GtkEventControllerScroll *controller, double dx, double dy, gpointer data)
    {
        (void)dx;
        ReportView *v = Of(data);
        // A wheel's notch is three lines; a touchpad's smooth scroll is in
        // pixels-ish units of ten.
        bool wheel = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL;
        v->topWanted_ = false;
        v->dragRows_ += wheel ? dy * 3 : dy / 10;
        int lines = int(std::trunc(v->dragRows_));
        v->dragRows_ -= lines;
        if (lines)
            ScrollView(lines);
        v->ShowScrollBar();
        return TRUE;
    }

    static void Motion(GtkEventControllerMotion *controller, double x, double y, gpointer data)
    {
        (void)controller;
        (void)x;
        (void)y;
        Of(data)->ShowScrollBar();
    }

    static gboolean ScrollBarTimeout(gpointer data)
    {
        ReportView *v = Of(data);
        gint64 now = g_get_monotonic_time();
        // The timer isn't restarted when the bar is shown again; it looks at the time instead.
        // Shown at 0 and again at 1000 ms, the bar has until 2200, so it outlasts the tick at 1200
        // and goes at 2400.
        if (v->drag_ == ReportView::Drag::Thumb || now < v->scrollBarUntil_)
            return G_SOURCE_CONTINUE;
        v->scrollBarShown_ = false;
        // Cleared because G_SOURCE_REMOVE destroys the source: a stale number would keep
        // ShowScrollBar from starting a new one and have Release remove a source that is gone.
        v->scrollBarSource_ = 0;
        gtk_widget_queue_draw(v->area_);
        return G_SOURCE_REMOVE;
    }

    static gboolean Blinked(gpointer data)
    {
        ReportView *v = Of(data);
        gtk_widget_queue_draw(v->area_);
        if (g_get_monotonic_time() >= v->blinkUntil_) {
            v->caretOn_ = true; // and still from now on
            v->blinkSource_ = 0;
            return G_SOURCE_REMOVE;
        }
        v->caretOn_ = !v->caretOn_;
        return G_SOURCE_CONTINUE;
    }

    static void FocusChanged(GtkEventControllerFocus *focus, gpointer data)
    {
        (void)focus;
        ReportView *v = Of(data);
        // Both enter and leave come here, so the widget is asked which it was. The description is
        // brought up to date on leaving, as Describe may have held it back while the view had the
        // focus.
        if (gtk_widget_has_focus(v->area_)) {
            gtk_im_context_focus_in(v->im_);
            v->Touched();
        } else {
            gtk_im_context_focus_out(v->im_);
            // Whoever comes back to the report hears the level first.
            v->SetDescription(ReportSummary(v->view_));
            gtk_widget_queue_draw(v->area_);
        }
    }
};

ReportView::ReportView(GtkHost &host) : host_(host)
{
    area_ = NewReportArea();
    gtk_widget_add_css_class(area_, "view");
    gtk_widget_set_vexpand(area_, TRUE);
    gtk_widget_set_hexpand(area_, TRUE);
    gtk_widget_set_focusable(area_, TRUE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(area_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Report",
                                   GTK_ACCESSIBLE_PROPERTY_MULTI_LINE, TRUE, GTK_ACCESSIBLE_PROPERTY_READ_ONLY,
                                   FALSE, -1);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area_), ReportInput::Draw, this, nullptr);
    g_signal_connect(area_, "resize", G_CALLBACK(ReportInput::Resize), this);

    im_ = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(im_, area_);
    g_signal_connect(im_, "commit", G_CALLBACK(ReportInput::Commit), this);
    GtkEventController *key = gtk_event_controller_key_new();
    // Each key press goes to the input method first; what it makes into text arrives at Commit,
    // and Key sees only the rest.
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(key), im_);
    g_signal_connect(key, "key-pressed", G_CALLBACK(ReportInput::Key), this);
    gtk_widget_add_controller(area_, key);
    GtkEventController *focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "enter", G_CALLBACK(ReportInput::FocusChanged), this);
    g_signal_connect(focus, "leave", G_CALLBACK(ReportInput::FocusChanged), this);
    gtk_widget_add_controller(area_, focus);

    GtkGesture *drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(ReportInput::DragBegin), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(ReportInput::DragUpdate), this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(ReportInput::DragEnd), this);
    gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(drag));
    GtkGesture *secondary = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(secondary), GDK_BUTTON_SECONDARY);
    g_signal_connect(secondary, "pressed", G_CALLBACK(ReportInput::SecondaryClick), this);
    gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(secondary));
    GtkGesture *hold = gtk_gesture_long_press_new();
    // Touch only, as with a mouse a held button is a selection being made.
    gtk_gesture_single_set_touch_only(GTK_GESTURE_SINGLE(hold), TRUE);
    g_signal_connect(hold, "pressed", G_CALLBACK(ReportInput::LongPress), this);
    gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(hold));
    GtkEventController *scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    g_signal_connect(scroll, "scroll", G_CALLBACK(ReportInput::Scroll), this);
    gtk_widget_add_controller(area_, scroll);
    GtkEventController *motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(ReportInput::Motion), this);
    gtk_widget_add_controller(area_, motion);

}

ReportView::~ReportView()
{
    Release();
}

// Can be called more than once, and the destructor calls it again. The timers go first and on
// every call, since their handlers hold a pointer to this view; the rest is given up once, under
// released_.
void ReportView::Release()
{
    if (blinkSource_)
        g_source_remove(blinkSource_);
    if (scrollBarSource_)
        g_source_remove(scrollBarSource_);
    blinkSource_ = scrollBarSource_ = 0;
    if (released_)
        return;
    released_ = true;
    // menu_ and actions_ are made together, so one test serves for both. The menu was parented to
    // the area by hand and so must be unparented by hand.
    if (menu_) {
        gtk_widget_unparent(menu_);
        g_object_unref(actions_);
    }
    gtk_im_context_set_client_widget(im_, nullptr);
    g_object_unref(im_);
}

// The column is centred in the area: 300 pixels wide in 500, it starts at 100, plus the left edge
// of the frame's rect. A column wider than the area starts at that edge, not left of it.
double ReportView::OriginX() const
{
    return std::max(0, (width_ - columnWidth_) / 2) + view_.rect.left;
}

double ReportView::OriginY() const
{
    return kMargin + view_.rect.top;
}

// The strip that takes the pointer is wider than the thumb: 6 + 2 * 3 is 12 pixels, and half the
// margin more, up to the right edge. The height isn't looked at, so a press above or below the
// thumb counts too.
bool ReportView::OverScrollBar(double x) const
{
    return view_.scrollBar && x >= width_ - (kThumbWidth + 2 * kThumbInset) - kMargin / 2;
}

void ReportView::Resized(int width, int height)
{
    width_ = width;
    height_ = height;
    int widest = kWidestColumns * host_.Measure().CharWidth();
    // The inner max keeps the upper bound from falling under the lower, which std::clamp doesn't
    // allow. At 8 pixels a character the column stops growing at 352.
    columnWidth_ = std::clamp(width - 2 * kMargin, 1, std::max(1, widest));
    if (roomChanged)
        roomChanged(columnWidth_, std::max(1, height - 2 * kMargin));
}

void ReportView::Remeasured()
{
    // A width of 0 means the area has had no size yet; its first resize will measure then.
    if (!released_ && width_ > 0)
        Resized(width_, height_);
}

void ReportView::Show(const FrameView &view)
{
    if (released_)
        return;
    view_ = view;
    // A frame that comes scrolled down while the top is wanted is sent back by the lines above it:
    // with firstLine 7, by -7. The handlers for keys, typing, dragging and scrolling clear
    // topWanted_, so the user's own scrolling isn't undone.
    if (topWanted_ && view_.shown && view_.firstLine > 0)
        ScrollView(-view_.firstLine);
    TellReportText(area_, view_);
    Describe();
    ShareSelection();
    gtk_widget_queue_draw(area_);
}

// What a screen reader is given: the label "Report" and, as its
// description, the level and the time left, which it says as the report
// takes the focus.  While the view has the focus the description changes
// only with what the user does, so the minute's tick and the program's own
// redraws say nothing unasked: a refresh the user asked for is announced
// (on a toolkit without announcements, the description says it); with no
// text interface to read the view by, the description follows the caret's
// line as the user moves it.
void ReportView::Describe()
{
    std::string summary = ReportSummary(view_);
    bool focused = gtk_widget_has_focus(area_);
    if (refreshAsked_ && announce)
        announce(summary);
#if GTK_CHECK_VERSION(4, 14, 0)
    if (!focused)
        SetDescription(summary);
#else
    if (!focused || refreshAsked_) {
        SetDescription(summary);
    } else if (userMoved_) {
        std::string line;
        if (view_.caretShown && size_t(view_.caretRow) < view_.lines.size())
            line = DisplayText(view_.lines[size_t(view_.caretRow)].text);
        else if (!view_.lines.empty())
            line = DisplayText(view_.lines.front().text);
        SetDescription(line);
    }
#endif
    // Both flags stand for one frame only; kept, they would have a later tick spoken as if the
    // user had asked for it.
    refreshAsked_ = userMoved_ = false;
}

void ReportView::SetDescription(const std::string &text)
{
    if (text == described_)
        return;
    described_ = text;
    gtk_accessible_update_property(GTK_ACCESSIBLE(area_), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text.c_str(), -1);
}

// A selection made is the primary selection too, for a middle click to
// paste elsewhere, as the desktop's text views share theirs.
void ReportView::ShareSelection()
{
    size_t from = std::min(view_.selStart, view_.text.size()), to = std::min(view_.selEnd, view_.text.size());
    // An empty selection leaves the primary one as it was, so a click that clears the selection
    // doesn't take away what can be pasted.
    if (to <= from || (from == sharedFrom_ && to == sharedTo_))
        return;
    sharedFrom_ = from;
    sharedTo_ = to;
    std::string text;
    AppendUtf8(text, std::u16string_view(view_.text).substr(from, to - from), Breaks::CrLfAsLf);
    gdk_clipboard_set_text(gdk_display_get_primary_clipboard(gtk_widget_get_display(area_)), text.c_str());
}

void ReportView::Copy()
{
    std::u16string selected = SelectedText();
    if (selected.empty() || released_)
        return;
    std::string text;
    AppendUtf8(text, selected, Breaks::CrLfAsLf);
    gdk_clipboard_set_text(gtk_widget_get_clipboard(area_), text.c_str());
}

// The context menu: Copy and Select All, as a text view has them; made
// when first asked for, as few ever ask.
void ReportView::MakeMenu()
{
    actions_ = g_simple_action_group_new();
    GSimpleAction *copy = g_simple_action_new("copy", nullptr);
    // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast. The
    // signal is connected swapped so that the view comes as the first argument.
    g_signal_connect_swapped(copy, "activate", G_CALLBACK(+[](gpointer data) { ReportInput::Of(data)->Copy(); }), this);
    g_action_map_add_action(G_ACTION_MAP(actions_), G_ACTION(copy));
    g_object_unref(copy);
    GSimpleAction *all = g_simple_action_new("select-all", nullptr);
    g_signal_connect_swapped(all, "activate", G_CALLBACK(+[](gpointer) { SelectAll(); }), this);
    g_action_map_add_action(G_ACTION_MAP(actions_), G_ACTION(all));
    g_object_unref(all);
    gtk_widget_insert_action_group(area_, "view", G_ACTION_GROUP(actions_));
    GMenu *model = g_menu_new();
    g_menu_append(model, "_Copy", "view.copy");
    g_menu_append(model, "Select _All", "view.select-all");
    menu_ = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
    g_object_unref(model);
    gtk_widget_set_parent(menu_, area_);
    gtk_popover_set_has_arrow(GTK_POPOVER(menu_), FALSE);
    gtk_widget_set_halign(menu_, GTK_ALIGN_START);
}

void ReportView::PopUpMenu(double x, double y)
{
    if (released_)
        return;
    if (!menu_)
        MakeMenu();
    gtk_widget_grab_focus(area_);
    GAction *copy = g_action_map_lookup_action(G_ACTION_MAP(actions_), "copy");
    // Set afresh at each opening, since a selection may have come or gone since the last.
    g_simple_action_set_enabled(G_SIMPLE_ACTION(copy), !SelectedText().empty());
    GdkRectangle at = {int(x), int(y), 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(menu_), &at);
    gtk_popover_popup(GTK_POPOVER(menu_));
}

void ReportView::ShowScrollBar()
{
    if (released_ || !view_.scrollBar || view_.thumbRows <= 0)
        return;
    // g_get_monotonic_time counts microseconds, hence the 1000. A timer already running isn't
    // started again: it finds the later time when it next ticks.
    scrollBarUntil_ = g_get_monotonic_time() + gint64(kScrollBarShownMs) * 1000;
    if (!scrollBarShown_) {
        scrollBarShown_ = true;
        gtk_widget_queue_draw(area_);
    }
    if (!scrollBarSource_)
        scrollBarSource_ = g_timeout_add(kScrollBarShownMs, ReportInput::ScrollBarTimeout, this);
}

void ReportView::Touched()
{
    if (released_)
        return;
    // Input shows the caret at once, whatever the phase of its blinking. With a period of 1200 ms
    // and a timeout of 10 s it then changes every 600 ms until ten seconds after the last input.
    // One timer serves: later input only moves its end.
    caretOn_ = true;
    Blink blink = BlinkSettings();
    if (blink.on && blink.timeoutS > 0) {
        blinkUntil_ = g_get_monotonic_time() + gint64(blink.timeoutS) * G_USEC_PER_SEC;
        if (!blinkSource_)
            blinkSource_ = g_timeout_add(guint(blink.periodMs / 2), ReportInput::Blinked, this);
    }
    gtk_widget_queue_draw(area_);
}

// Writes what Draw paints as text, one record a line. Its conditions and sums must follow Draw's,
// or the two tell different things; the caret differs in one way, being given even while it is
// blinked off.
std::string ReportView::DrawnLines(GtkWindow *window) const
{
    std::string out;
    if (!view_.shown)
        return out;
    for (size_t row = 0; row < view_.lines.size(); ++row) {
        const FrameLine &line = view_.lines[row];
        out += "@line " + DisplayText(line.text) + "\n";
        if (line.selTo > line.selFrom)
            out += "@selection " + std::to_string(row) + " " + std::to_string(line.selFrom) + " " +
                   std::to_string(line.selTo) + "\n";
    }
    GtkRoot *root = gtk_widget_get_root(area_);
    bool active = GTK_IS_WINDOW(root) && gtk_window_is_active(GTK_WINDOW(root));
    if (view_.caretShown && active && gtk_widget_has_focus(area_))
        out += "@caret " + std::to_string(view_.caretRow) + " " + std::to_string(view_.caretUnit) + "\n";
    graphene_point_t at = GRAPHENE_POINT_INIT(float(OriginX()), float(OriginY())), in;
    if (!gtk_widget_compute_point(area_, GTK_WIDGET(window), &at, &in))
        in = at;
    double sx = 0, sy = 0;
    // The window's surface can be larger than the window, as for a shadow, so the offset between
    // the two is added to the positions.
    gtk_native_get_surface_transform(GTK_NATIVE(window), &sx, &sy);
    out += "@origin " + std::to_string(int(in.x + sx)) + " " + std::to_string(int(in.y + sy)) + " " +
           std::to_string(host_.LineHeight()) + "\n";
    if (view_.scrollBar && view_.thumbRows > 0 && scrollBarShown_) {
        int lineHeight = host_.LineHeight();
        out += "@thumb " + std::to_string(int(in.x - OriginX() + width_ - kThumbWidth - kThumbInset + sx)) + " " +
               std::to_string(int(in.y + sy) + view_.thumbTop * lineHeight) + " " +
               std::to_string(int(kThumbWidth)) + " " + std::to_string(view_.thumbRows * lineHeight) + "\n";
    }
    return out;
}

void ReportView::Draw(cairo_t *cr, int width, int height)
{
    (void)height;
    if (released_)
        return;
    ++frames_;
    if (view_.shown) {
        TextMeasure &measure = host_.Measure();
        int lineHeight = measure.LineHeight();
        double x0 = OriginX(), y0 = OriginY();
        GdkRGBA fg = ForegroundOf(area_);
        // The selection in the desktop's accent blue, light enough for the
        // text over it in either scheme.
        GdkRGBA selection = {0.21f, 0.52f, 0.89f, 0.35f};
        cairo_save(cr);
        // Clipped to the text's width and rows, so that a line too long doesn't paint over the
        // margins.
        cairo_rectangle(cr, x0, y0, view_.textWidth, double(view_.rows) * lineHeight);
        cairo_clip(cr);
        for (size_t row = 0; row < view_.lines.size(); ++row) {
            const FrameLine &line = view_.lines[row];
            double y = y0 + double(row) * lineHeight;
            if (line.selTo > line.selFrom) {
                std::u16string_view text(line.text);
                // Both edges are measured from the line's start, as selFrom and selTo are offsets
                // into the line. At least 2 pixels are filled, so that a selected stretch with no
                // width still shows. The fill comes before the text, which would otherwise be
                // tinted by it.
                double from = measure.TextWidth(text.substr(0, line.selFrom));
                double to = measure.TextWidth(text.substr(0, line.selTo));
                gdk_cairo_set_source_rgba(cr, &selection);
                cairo_rectangle(cr, x0 + from, y, std::max(to - from, 2.0), lineHeight);
                cairo_fill(cr);
            }
            gdk_cairo_set_source_rgba(cr, &fg);
            cairo_move_to(cr, x0, y);
            pango_cairo_show_layout(cr, measure.Layout(line.text));
        }
        GtkRoot *root = gtk_widget_get_root(area_);
        bool active = GTK_IS_WINDOW(root) && gtk_window_is_active(GTK_WINDOW(root));
        // Drawn only where typing would arrive: in the active window, with the focus. Its width is
        // a sixteenth of the line's height but at least one pixel: 1.25 at 20, 2 at 32.
        if (view_.caretShown && caretOn_ && active && gtk_widget_has_focus(area_)) {
            gdk_cairo_set_source_rgba(cr, &fg);
            cairo_rectangle(cr, x0 + view_.caretX, y0 + double(view_.caretRow) * lineHeight,
                            std::max(1.0, lineHeight / 16.0), lineHeight);
            cairo_fill(cr);
        }
        // The clip ends here, as the thumb lies in the margin outside it.
        cairo_restore(cr);

        if (view_.scrollBar && view_.thumbRows > 0 && scrollBarShown_) {
            GdkRGBA thumb = fg;
            thumb.alpha *= drag_ == Drag::Thumb ? 0.6f : 0.4f;
            gdk_cairo_set_source_rgba(cr, &thumb);
            RoundedRect(cr, width - kThumbWidth - kThumbInset, y0 + double(view_.thumbTop) * lineHeight,
                        kThumbWidth, double(view_.thumbRows) * lineHeight);
            cairo_fill(cr);
        }
    }
    // Called for a view that isn't shown too, once any painting is done.
    if (drawn)
        drawn();
}

} // namespace platform::gtk
