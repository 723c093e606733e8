#include "gtk/top_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "aygshell/softkeys.h"
#include "coredll/display.h"
#include "coredll/edit.h"
#include "aygshell/softkeys.h"
#include "coredll/display.h"
#include "coredll/input.h"
#include "coredll/keypad.h"
#include "coredll/utf.h"
#include "coredll/window.h"
#include "gtk/display_watch.h"
#include "gtk/drawn_text.h"
#include "gtk/gtk_host.h"
#include "gtk/keys.h"
#include "gtk/text_measure.h"

namespace platform::gtk {

namespace {

// The core lays windows out in the window's logical pixels.  Non-client
// lines of a top-level window, which it takes off the client area: the
// title and the soft-key bar, which here are the window's own title and the
// buttons below the client area.
constexpr int kNonClientLines = 2;
// The client area starts a little way in from the window's edge, so that
// text doesn't touch it; the scroll bar stays at the right edge.
constexpr int kInsetLeft = 4;
constexpr int kInsetTop = 2;

// The caret's blinking, as the desktop sets it.
struct Blink {
    bool on;
    int periodMs;
    int timeoutS;
};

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

// The view's rectangle in the drawing area.
graphene_rect_t ViewRect(const Window *view, const Window *top)
{
    int x = view->rect.left, y = view->rect.top;
    for (const Window *p = view->parent; p && p != top; p = p->parent) {
        x += p->rect.left;
        y += p->rect.top;
    }
    return GRAPHENE_RECT_INIT(float(x + kInsetLeft), float(y + kInsetTop), float(view->rect.right - view->rect.left),
                              float(view->rect.bottom - view->rect.top));
}

void Draw(GtkDrawingArea *area, cairo_t *cr, int width, int height, gpointer data)
{
    (void)width;
    (void)height;
    auto *top = static_cast<TopWindow *>(data);
    if (top->host.Lost())
        return;
    ++top->frames;
    Drawn drawn;
    HWND hview = FindView(top->hwnd);
    const Window *view = FromHandle(hview);
    EditView ev;
    if (view && IsVisible(view) && GetEditView(hview, ev)) {
        TextMeasure &measure = top->host.Measure();
        int lineHeight = measure.LineHeight();
        graphene_rect_t r = ViewRect(view, FromHandle(top->hwnd));
        GdkRGBA fg = ForegroundOf(GTK_WIDGET(area));
        cairo_save(cr);
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_clip(cr);
        gdk_cairo_set_source_rgba(cr, &fg);
        double textRight = r.origin.x + ev.textWidth;
        cairo_save(cr);
        cairo_rectangle(cr, r.origin.x, r.origin.y, textRight - r.origin.x, r.size.height);
        cairo_clip(cr);
        std::u16string_view text(ev.text);
        for (int row = 0; row < ev.visibleRows; ++row) {
            size_t index = size_t(ev.firstVisible) + size_t(row);
            if (ev.firstVisible < 0 || index >= ev.lines.size())
                break;
            const EditLine &line = ev.lines[index];
            std::u16string_view run = text.substr(std::min(line.start, text.size()), line.length);
            PangoLayout *layout = measure.Layout(run);
            cairo_move_to(cr, r.origin.x, r.origin.y + row * lineHeight);
            pango_cairo_show_layout(cr, layout);
            drawn.view.push_back(DisplayText(run));
        }
        cairo_restore(cr);

        if (ev.vscroll) {
            // The track, and the thumb over the part of the text in sight.
            double barWidth = measure.ScrollBarWidth();
            double x = r.origin.x + r.size.width - barWidth;
            int total = int(ev.lines.size());
            GdkRGBA track = fg, thumb = fg;
            track.alpha *= 0.08f;
            thumb.alpha *= 0.35f;
            gdk_cairo_set_source_rgba(cr, &track);
            cairo_rectangle(cr, x, r.origin.y, barWidth, r.size.height);
            cairo_fill(cr);
            if (ev.visibleRows > 0 && total > ev.visibleRows) {
                double h = r.size.height * ev.visibleRows / total;
                h = std::max(h, lineHeight / 2.0);
                int first = std::clamp(ev.firstVisible, 0, total - ev.visibleRows);
                double y = r.origin.y + (r.size.height - h) * first / (total - ev.visibleRows);
                gdk_cairo_set_source_rgba(cr, &thumb);
                cairo_rectangle(cr, x + 2, y, std::max(barWidth - 4, 2.0), h);
                cairo_fill(cr);
            }
        }

        int caretRow = ev.caretLine - ev.firstVisible;
        bool focused = GetFocus() == hview && gtk_window_is_active(top->window) && !top->dialog;
        if (focused && caretRow >= 0 && caretRow < ev.visibleRows && size_t(ev.caretLine) < ev.lines.size()) {
            const EditLine &line = ev.lines[size_t(ev.caretLine)];
            double x = std::min(double(r.origin.x) + ev.caretX, textRight - 1);
            drawn.caretRow = caretRow;
            drawn.caretColumn = int(std::min(ev.selEnd - line.start, line.length));
            if (top->caretOn) {
                gdk_cairo_set_source_rgba(cr, &fg);
                cairo_rectangle(cr, x, r.origin.y + caretRow * lineHeight, std::max(1.0, lineHeight / 16.0),
                                lineHeight);
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
    }
    top->drawn = std::move(drawn);
    WriteDrawn(*top, top->drawn);
}

// The dialog drew a frame: its button has its place now.
void DialogPainted(GdkFrameClock *clock, gpointer data)
{
    (void)clock;
    auto *top = static_cast<TopWindow *>(g_object_get_data(G_OBJECT(data), "cellora-top"));
    if (top && !top->host.Lost())
        WriteDrawn(*top, top->drawn);
}

void DialogRealized(GtkWidget *dialog, gpointer data)
{
    g_object_set_data(G_OBJECT(dialog), "cellora-top", data);
    GdkFrameClock *clock = gdk_surface_get_frame_clock(gtk_native_get_surface(GTK_NATIVE(dialog)));
    // Goes with the dialog.
    g_signal_connect_object(clock, "after-paint", G_CALLBACK(DialogPainted), dialog, GConnectFlags(0));
}

// A click in the view, as the view's own click at that point.
bool ClickView(TopWindow *top, double px, double py)
{
    HWND hview = FindView(top->hwnd);
    const Window *view = FromHandle(hview);
    if (!view || !IsVisible(view))
        return false;
    graphene_rect_t r = ViewRect(view, FromHandle(top->hwnd));
    graphene_point_t point = GRAPHENE_POINT_INIT(float(px), float(py));
    if (!graphene_rect_contains_point(&r, &point))
        return false;
    int x = int(px - r.origin.x), y = int(py - r.origin.y);
    PostMessageW(hview, WM_LBUTTONDOWN, 1, MAKELPARAM(x, y));
    return true;
}

void OnResize(GtkDrawingArea *area, int width, int height, gpointer data)
{
    (void)area;
    auto *top = static_cast<TopWindow *>(data);
    top->areaWidth = width;
    top->areaHeight = height;
    top->Fit();
}

} // namespace

void TopWindow::Fit(bool always)
{
    Window *w = FromHandle(hwnd);
    if (!w || host.Lost())
        return;
    int width = areaWidth, height = areaHeight;
    if (width <= 0 || height <= 0)
        return;
    int lineHeight = host.Measure().LineHeight();
    int cols = std::max(1, width - kInsetLeft);
    int rows = std::max(0, height - kInsetTop) + kNonClientLines * lineHeight;
    if (!always && w->rect.right - w->rect.left == cols && w->rect.bottom - w->rect.top == rows)
        return;
    RECT before;
    GetClientRect(hwnd, &before);
    // What filled the client area still fills it: on a desktop or a phone
    // the window takes the size it is given, unlike the handset's screen.
    std::vector<HWND> filling;
    for (Window *c : w->children) {
        if (!c->destroying && c->rect.left == 0 && c->rect.top == 0 && c->rect.right == before.right &&
            c->rect.bottom == before.bottom)
            filling.push_back(c->handle);
    }
    MoveWindow(hwnd, w->rect.left, w->rect.top, cols, rows, TRUE);
    RECT after;
    GetClientRect(hwnd, &after);
    for (HWND c : filling)
        MoveWindow(c, 0, 0, after.right, after.bottom, TRUE);
    // Changed without a message, so the core won't call Idle for it.
    gtk_widget_queue_draw(area);
}

namespace {

gboolean OnKey(GtkEventControllerKey *controller, guint keyval, guint keycode, GdkModifierType state,
               gpointer data)
{
    (void)controller;
    (void)keycode;
    auto *top = static_cast<TopWindow *>(data);
    UINT vk = KeyFromKeyval(keyval);
    if (!vk || (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)))
        return FALSE;
    PressKey(vk);
    top->Touched();
    return TRUE;
}

void OnCommit(GtkIMContext *im, const char *text, gpointer data)
{
    (void)im;
    auto *top = static_cast<TopWindow *>(data);
    std::u16string typed;
    for (char32_t c : FromUtf8(text)) {
        // Line breaks and tabs are keys of their own, not text.
        if (c >= 0x20 && c != 0x7F)
            typed += char16_t(c);
    }
    if (!typed.empty())
        TypeText(typed);
    top->Touched();
}

void OnPressed(GtkGestureClick *gesture, int presses, double x, double y, gpointer data)
{
    (void)gesture;
    (void)presses;
    auto *top = static_cast<TopWindow *>(data);
    gtk_widget_grab_focus(top->area);
    ClickView(top, x, y);
    top->Touched();
}

void ScrollLines(TopWindow *top, int lines)
{
    if (HWND hview = FindView(top->hwnd); hview && lines)
        PostMessageW(hview, EM_LINESCROLL, 0, lines);
}

gboolean OnScroll(GtkEventControllerScroll *controller, double dx, double dy, gpointer data)
{
    (void)dx;
    auto *top = static_cast<TopWindow *>(data);
    // A wheel's notch is three lines; a touchpad's smooth scroll is in
    // pixels-ish units of ten.
    bool wheel = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL;
    top->dragRows += wheel ? dy * 3 : dy / 10;
    int lines = int(std::trunc(top->dragRows));
    top->dragRows -= lines;
    ScrollLines(top, lines);
    return TRUE;
}

void OnDragBegin(GtkGestureDrag *gesture, double x, double y, gpointer data)
{
    (void)gesture;
    (void)x;
    (void)y;
    static_cast<TopWindow *>(data)->dragRows = 0;
}

void OnDragUpdate(GtkGestureDrag *gesture, double dx, double dy, gpointer data)
{
    (void)gesture;
    (void)dx;
    auto *top = static_cast<TopWindow *>(data);
    // The finger pulls the text: down shows what is above.
    double rows = -dy / top->host.Measure().LineHeight();
    int lines = int(std::trunc(rows - top->dragRows));
    top->dragRows += lines;
    ScrollLines(top, lines);
}

void OnSoftKey(GtkButton *button, gpointer data)
{
    auto *top = static_cast<TopWindow *>(data);
    PressKey(GTK_WIDGET(button) == top->keys[0] ? VK_F1 : VK_F2);
    top->Touched();
}

gboolean OnCloseRequest(GtkWindow *window, gpointer data)
{
    (void)window;
    auto *top = static_cast<TopWindow *>(data);
    PostMessageW(top->hwnd, WM_CLOSE, 0, 0);
    return TRUE; // the window goes when the program destroys it
}

void OnActive(GObject *window, GParamSpec *pspec, gpointer data)
{
    (void)pspec;
    auto *top = static_cast<TopWindow *>(data);
    if (gtk_window_is_active(GTK_WINDOW(window))) {
        gtk_im_context_focus_in(top->im);
        top->Touched();
    } else {
        gtk_im_context_focus_out(top->im);
        gtk_widget_queue_draw(top->area);
    }
}

// The dialog's OK, its close button and its keys answer as the handset's
// keys answer the box.
void OnDialogOk(GtkButton *button, gpointer data)
{
    (void)button;
    (void)data;
    PressKey(VK_RETURN);
}

gboolean OnDialogClose(GtkWindow *window, gpointer data)
{
    (void)window;
    (void)data;
    PressKey(VK_ESCAPE);
    return TRUE;
}

gboolean OnDialogKey(GtkEventControllerKey *controller, guint keyval, guint keycode, GdkModifierType state,
                     gpointer data)
{
    (void)controller;
    (void)keycode;
    (void)state;
    (void)data;
    UINT vk = KeyFromKeyval(keyval);
    if (vk != VK_ESCAPE && vk != VK_F1)
        return FALSE;
    PressKey(vk);
    return TRUE;
}

gboolean Blinked(gpointer data)
{
    auto *top = static_cast<TopWindow *>(data);
    gtk_widget_queue_draw(top->area);
    if (g_get_monotonic_time() >= top->blinkUntil) {
        top->caretOn = true; // and still from now on
        top->blinkSource = 0;
        return G_SOURCE_REMOVE;
    }
    top->caretOn = !top->caretOn;
    return G_SOURCE_CONTINUE;
}

void SetLabel(GtkWidget *button, const std::u16string &label)
{
    std::string text = ToUtf8(label);
    gtk_button_set_label(GTK_BUTTON(button), text.c_str());
    // A blank key does nothing worth announcing or pressing.
    bool blank = text.find_first_not_of(' ') == std::string::npos;
    gtk_widget_set_sensitive(button, !blank);
}

} // namespace

void TopWindow::DefaultClientSize(GtkHost &host, int &cols, int &rows)
{
    // Until the window has its size: the soft-key bar takes about two lines
    // and a half below the client area.
    int lineHeight = host.Measure().LineHeight();
    cols = kDefaultWidth - kInsetLeft;
    rows = std::max(0, kDefaultHeight - kInsetTop - lineHeight * 5 / 2) + kNonClientLines * lineHeight;
}

TopWindow::TopWindow(GtkHost &h, HWND handle) : host(h), hwnd(handle)
{
    window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
    gtk_window_set_icon_name(window, "io.github.cellora.Cellora");
    g_signal_connect(window, "close-request", G_CALLBACK(OnCloseRequest), this);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActive), this);

    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    area = GTK_WIDGET(g_object_new(GTK_TYPE_DRAWING_AREA, "accessible-role", GTK_ACCESSIBLE_ROLE_TEXT_BOX, nullptr));
    gtk_widget_add_css_class(area, "view");
    gtk_widget_set_vexpand(area, TRUE);
    gtk_widget_set_hexpand(area, TRUE);
    gtk_widget_set_focusable(area, TRUE);
    gtk_widget_set_size_request(area, 4 * host.Measure().CharWidth(), 2 * host.Measure().LineHeight());
    gtk_accessible_update_property(GTK_ACCESSIBLE(area), GTK_ACCESSIBLE_PROPERTY_LABEL, "Report",
                                   GTK_ACCESSIBLE_PROPERTY_MULTI_LINE, TRUE, -1);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), Draw, this, nullptr);
    g_signal_connect(area, "resize", G_CALLBACK(OnResize), this);
    gtk_box_append(GTK_BOX(box), area);

    bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(bar), TRUE);
    gtk_widget_add_css_class(bar, "toolbar");
    for (GtkWidget *&key : keys) {
        key = gtk_button_new_with_label("");
        // The keyboard's key for it, as the terminal shows beside its label.
        if (const HostKey *k = HostKeyOf(&key == &keys[0] ? VK_F1 : VK_F2))
            gtk_widget_set_tooltip_text(key, k->name);
        // The keyboard stays with the view, as on the handset.
        gtk_widget_set_focusable(key, FALSE);
        gtk_widget_set_focus_on_click(key, FALSE);
        gtk_widget_set_hexpand(key, TRUE);
        g_signal_connect(key, "clicked", G_CALLBACK(OnSoftKey), this);
        gtk_box_append(GTK_BOX(bar), key);
    }
    gtk_widget_set_visible(bar, FALSE);
    gtk_box_append(GTK_BOX(box), bar);
    gtk_window_set_child(window, box);

    im = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(im, area);
    g_signal_connect(im, "commit", G_CALLBACK(OnCommit), this);
    GtkEventController *key = gtk_event_controller_key_new();
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(key), im);
    g_signal_connect(key, "key-pressed", G_CALLBACK(OnKey), this);
    gtk_widget_add_controller(GTK_WIDGET(window), key);

    GtkGesture *click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(OnPressed), this);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(click));
    GtkEventController *scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    g_signal_connect(scroll, "scroll", G_CALLBACK(OnScroll), this);
    gtk_widget_add_controller(area, scroll);
    drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_touch_only(GTK_GESTURE_SINGLE(drag), TRUE);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(OnDragBegin), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(OnDragUpdate), this);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(drag));
}

TopWindow::~TopWindow()
{
    if (blinkSource)
        g_source_remove(blinkSource);
    if (closed || host.Lost())
        return; // nothing of GTK is touched once the display has gone
    if (dialog) {
        ForgetWindow(dialog);
        gtk_window_destroy(dialog);
    }
    gtk_im_context_set_client_widget(im, nullptr);
    g_object_unref(im);
    ForgetWindow(window);
    gtk_window_destroy(window);
}

void TopWindow::Present()
{
    WatchWindow(window);
    gtk_window_present(window);
    presented = true;
    gtk_widget_grab_focus(area);
}

void TopWindow::Touched()
{
    caretOn = true;
    Blink blink = BlinkSettings();
    if (blink.on && blink.timeoutS > 0) {
        blinkUntil = g_get_monotonic_time() + gint64(blink.timeoutS) * G_USEC_PER_SEC;
        if (!blinkSource)
            blinkSource = g_timeout_add(guint(blink.periodMs / 2), Blinked, this);
    }
    gtk_widget_queue_draw(area);
}

// The message box now up, as a modal dialog over the window: its caption,
// its icon, its text and its OK.
void TopWindow::OpenDialog()
{
    std::u16string caption, text;
    if (!box || !GetMessageBoxText(box, caption, text))
        return;
    dialog = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(dialog, ToUtf8(caption).c_str());
    gtk_window_set_transient_for(dialog, window);
    gtk_window_set_modal(dialog, TRUE);
    gtk_window_set_resizable(dialog, FALSE);
    gtk_window_set_default_size(dialog, kDefaultWidth - 20, -1);
    GtkWidget *content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    for (auto side : {&gtk_widget_set_margin_top, &gtk_widget_set_margin_bottom, &gtk_widget_set_margin_start,
                      &gtk_widget_set_margin_end})
        side(content, 12);
    GtkWidget *message = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    if ((GetMessageBoxType(box) & 0xF0) == MB_ICONERROR) {
        GtkWidget *icon = gtk_image_new_from_icon_name("dialog-error-symbolic");
        gtk_image_set_icon_size(GTK_IMAGE(icon), GTK_ICON_SIZE_LARGE);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        gtk_box_append(GTK_BOX(message), icon);
    }
    GtkWidget *label = gtk_label_new(ToUtf8(text).c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 30);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(message), label);
    gtk_box_append(GTK_BOX(content), message);
    dialogOk = gtk_button_new_with_label("OK");
    gtk_widget_set_halign(dialogOk, GTK_ALIGN_END);
    g_signal_connect(dialogOk, "clicked", G_CALLBACK(OnDialogOk), nullptr);
    gtk_box_append(GTK_BOX(content), dialogOk);
    gtk_window_set_child(dialog, content);
    gtk_window_set_default_widget(dialog, dialogOk);
    g_signal_connect(dialog, "close-request", G_CALLBACK(OnDialogClose), nullptr);
    if (getenv("CELLORA_DRAWN_TEXT"))
        g_signal_connect(dialog, "realize", G_CALLBACK(DialogRealized), this);
    GtkEventController *key = gtk_event_controller_key_new();
    g_signal_connect(key, "key-pressed", G_CALLBACK(OnDialogKey), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(dialog), key);
    gtk_accessible_update_property(GTK_ACCESSIBLE(dialog), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   ToUtf8(text).c_str(), -1);
}

void TopWindow::Sync(bool changed)
{
    Window *w = FromHandle(hwnd);
    if (!w)
        return;
    if (w->text != shownTitle) {
        shownTitle = w->text;
        gtk_window_set_title(window, ToUtf8(shownTitle).c_str());
    }
    std::u16string labels[2];
    bool hasBar = GetSoftKeyLabels(hwnd, labels[0], labels[1]);
    gtk_widget_set_visible(bar, hasBar);
    for (int i = 0; i < 2; ++i) {
        if (labels[i] != shownLabels[i] || !presented) {
            shownLabels[i] = labels[i];
            SetLabel(keys[i], labels[i]);
        }
    }

    HWND up = GetMessageBox(hwnd);
    if (up != box) {
        if (dialog) {
            ForgetWindow(dialog);
            gtk_window_destroy(dialog);
        }
        dialog = nullptr;
        box = up;
        OpenDialog();
        changed = true;
    }

    if (changed) {
        HWND hview = FindView(hwnd);
        const Window *view = FromHandle(hview);
        if (view && view->text != describedText) {
            describedText = view->text;
            std::string text;
            AppendUtf8(text, describedText, Breaks::CrLfAsLf);
            gtk_accessible_update_property(GTK_ACCESSIBLE(area), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                           text.c_str(), -1);
        }
        gtk_widget_queue_draw(area);
    }
    if (IsVisible(w) && !presented)
        Present();
    if (dialog && !gtk_widget_get_visible(GTK_WIDGET(dialog))) {
        WatchWindow(dialog);
        gtk_window_present(dialog);
        gtk_widget_grab_focus(dialogOk);
    }
}

} // namespace platform::gtk
