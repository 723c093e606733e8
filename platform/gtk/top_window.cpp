#include "top_window.h"

#include <algorithm>

#include "seam/input.h"
#include "seam/keypad.h"
#include "text/utf.h"
#include "drawn_text.h"
#include "gtk_host.h"
#include "keys.h"
#include "text_measure.h"
#include "window_size.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/wayland/gdkwayland.h>
#endif

namespace platform::gtk {

namespace {

// A phone's width: the narrowest the window opens at.
constexpr int kPhoneWidth = 360;

// The fewest lines of the report the window shrinks to, and its narrowest.
constexpr int kFewestRows = 3;
constexpr int kNarrowest = 300;

// Touch targets of 44 pixels (the buttons' padding comes on top of their
// content's height), and a banner that reads as one.
constexpr const char *kStyle =
    ".cellora-softkeys button { min-height: 34px; min-width: 64px; }\n"
    ".cellora-banner { padding: 6px 12px; background-color: alpha(currentColor, 0.08); }\n";

void AddStyle()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    GtkCssProvider *css = gtk_css_provider_new();
#if GTK_CHECK_VERSION(4, 12, 0)
    gtk_css_provider_load_from_string(css, kStyle);
#else
    gtk_css_provider_load_from_data(css, kStyle, -1);
#endif
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

int NaturalHeight(GtkWidget *widget, int width)
{
    int minimum = 0, natural = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
    return natural;
}

bool Blank(const std::u16string &label)
{
    return label.find_first_not_of(u' ') == std::u16string::npos;
}

#ifdef GDK_WINDOWING_WAYLAND
void GiveAppId(GtkWidget *window, gpointer data)
{
    (void)data;
    GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (GDK_IS_WAYLAND_TOPLEVEL(surface))
        gdk_wayland_toplevel_set_application_id(GDK_TOPLEVEL(surface), kAppId);
}
#endif

// A window of ours, known to the desktop by the program's id.
GtkWindow *NewWindow()
{
    GtkWindow *window = GTK_WINDOW(gtk_window_new());
#ifdef GDK_WINDOWING_WAYLAND
    // Once the surface is a toplevel the compositor knows, before its first
    // picture.
    g_signal_connect(window, "map", G_CALLBACK(GiveAppId), nullptr);
#endif
    return window;
}

} // namespace

// The window's and the dialog's handlers, with the window as their data.
struct WindowInput {
    static TopWindow *Of(gpointer data) { return static_cast<TopWindow *>(data); }

    // Ahead of the focused widget: the soft keys and the shortcuts work
    // wherever the focus is.
    static gboolean Key(GtkEventControllerKey *controller, guint keyval, guint keycode, GdkModifierType state,
                        gpointer data)
    {
        (void)controller;
        (void)keycode;
        TopWindow *top = Of(data);
        switch (ShortcutOf(keyval, state)) {
        case Shortcut::Refresh:
            top->PressSoftKey(VK_F1);
            return TRUE;
        case Shortcut::Close:
            RequestClose();
            return TRUE;
        case Shortcut::Copy:
            top->view_.Copy();
            return TRUE;
        case Shortcut::SelectAll:
            SelectAll();
            top->view_.Touched();
            return TRUE;
        case Shortcut::List:
            top->ShowShortcuts();
            return TRUE;
        case Shortcut::None:
            break;
        }
        UINT vk = KeyFromKeyval(keyval);
        if ((vk == VK_F1 || vk == VK_F2) && !(state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK))) {
            top->PressSoftKey(vk);
            return TRUE;
        }
        return FALSE;
    }

    static void ShowShortcuts(GSimpleAction *action, GVariant *parameter, gpointer data)
    {
        (void)action;
        (void)parameter;
        Of(data)->ShowShortcuts();
    }

    static void ShowAbout(GSimpleAction *action, GVariant *parameter, gpointer data)
    {
        (void)action;
        (void)parameter;
        Of(data)->ShowAbout();
    }

    static void MakeMenu(GtkMenuButton *button, gpointer data)
    {
        (void)data;
        if (gtk_menu_button_get_menu_model(button))
            return;
        GMenu *menu = g_menu_new();
        g_menu_append(menu, "_Keyboard Shortcuts", "win.shortcuts");
        g_menu_append(menu, "_About Cellora", "win.about");
        gtk_menu_button_set_menu_model(button, G_MENU_MODEL(menu));
        g_object_unref(menu);
        gtk_menu_button_popup(button);
    }

    static void SoftKey(GtkButton *button, gpointer data)
    {
        TopWindow *top = Of(data);
        top->PressSoftKey(GTK_WIDGET(button) == top->keys_[0] ? top->keyVks_[0] : top->keyVks_[1]);
    }

    // The caret shows, and blinks for a while, in the window the user
    // turned to; the window left shows none.
    static void ActiveChanged(GObject *window, GParamSpec *pspec, gpointer data)
    {
        (void)pspec;
        TopWindow *top = Of(data);
        if (gtk_window_is_active(GTK_WINDOW(window)))
            top->view_.Touched();
        else
            gtk_widget_queue_draw(top->view_.Widget());
    }

    static gboolean CloseRequest(GtkWindow *window, gpointer data)
    {
        (void)window;
        (void)data;
        RequestClose();
        return TRUE; // the window goes when the program destroys it
    }

    // The dialog's OK, its close button and its keys answer as the
    // handset's keys answer the box.
    static void DialogOk(GtkButton *button, gpointer data)
    {
        (void)button;
        (void)data;
        PressKey(VK_RETURN);
    }

    static gboolean DialogClose(GtkWindow *window, gpointer data)
    {
        (void)window;
        (void)data;
        PressKey(VK_ESCAPE);
        return TRUE;
    }

    static gboolean DialogKey(GtkEventControllerKey *controller, guint keyval, guint keycode,
                              GdkModifierType state, gpointer data)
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

    static gboolean DialogDue(gpointer data)
    {
        TopWindow *top = Of(data);
        top->dialogSource_ = 0;
        if (top->frame_.box.up && !top->dialog_)
            top->OpenDialog(top->frame_.box);
        return G_SOURCE_REMOVE;
    }

    // The dialog drew a frame: its button has its place now.
    static void DialogPainted(GdkFrameClock *clock, gpointer data)
    {
        (void)clock;
        Of(data)->WriteDrawn();
    }

    static void DialogRealized(GtkWidget *dialog, gpointer data)
    {
        GdkFrameClock *clock = gdk_surface_get_frame_clock(gtk_native_get_surface(GTK_NATIVE(dialog)));
        g_signal_connect(clock, "after-paint", G_CALLBACK(DialogPainted), data);
    }

    static void DialogUnrealized(GtkWidget *dialog, gpointer data)
    {
        GdkFrameClock *clock = gdk_surface_get_frame_clock(gtk_native_get_surface(GTK_NATIVE(dialog)));
        g_signal_handlers_disconnect_by_data(clock, data);
    }
};

TopWindow::TopWindow(GtkHost &host) : host_(host), view_(host)
{
    AddStyle();
    window_ = NewWindow();
    GtkWidget *header = gtk_header_bar_new();
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), NewPrimaryMenu());
    gtk_window_set_titlebar(window_, header);
    g_signal_connect(window_, "close-request", G_CALLBACK(WindowInput::CloseRequest), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(WindowInput::ActiveChanged), this);
    GtkEventController *key = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(key, GTK_PHASE_CAPTURE);
    g_signal_connect(key, "key-pressed", G_CALLBACK(WindowInput::Key), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), key);

    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // No battery: said over the view, as well as on standard error.
    // An alert, so that a screen reader says it as it shows.
    banner_ = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 12,
                                      "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr));
    gtk_widget_add_css_class(banner_, "cellora-banner");
    gtk_widget_set_visible(banner_, FALSE);
    bannerLabel_ = gtk_label_new(nullptr);
    gtk_label_set_wrap(GTK_LABEL(bannerLabel_), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(bannerLabel_), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_natural_wrap_mode(GTK_LABEL(bannerLabel_), GTK_NATURAL_WRAP_NONE);
    gtk_label_set_xalign(GTK_LABEL(bannerLabel_), 0);
    gtk_widget_set_hexpand(bannerLabel_, TRUE);
    gtk_box_append(GTK_BOX(banner_), bannerLabel_);
    gtk_box_append(GTK_BOX(box), banner_);

    gtk_box_append(GTK_BOX(box), view_.Widget());
    view_.drawn = [this] {
        if (!drawnOnce_) {
            drawnOnce_ = true;
            if (frame_.box.up)
                dialogSource_ = g_idle_add(WindowInput::DialogDue, this);
        }
        WriteDrawn();
    };
    view_.roomChanged = [this](int width, int height) { host_.RoomChanged(width, height); };
    view_.announce = [this](const std::string &text) { Announce(text); };

    // The handset's two soft keys, left and right, at the two ends of the
    // bar along the bottom, as a phone's bottom bar has its buttons.
    bar_ = gtk_action_bar_new();
    gtk_widget_add_css_class(bar_, "cellora-softkeys");
    for (GtkWidget *&k : keys_) {
        k = gtk_button_new_with_label("");
        gtk_widget_set_focus_on_click(k, FALSE);
        gtk_widget_set_visible(k, FALSE);
        g_signal_connect(k, "clicked", G_CALLBACK(WindowInput::SoftKey), this);
    }
    gtk_action_bar_pack_start(GTK_ACTION_BAR(bar_), keys_[0]);
    gtk_action_bar_pack_end(GTK_ACTION_BAR(bar_), keys_[1]);
    gtk_widget_set_visible(bar_, FALSE);
    gtk_box_append(GTK_BOX(box), bar_);
    gtk_window_set_child(window_, box);
    Remeasured();
}

TopWindow::~TopWindow()
{
    if (dialogSource_)
        g_source_remove(dialogSource_);
    CloseDialog();
    KeepSize();
    if (shortcuts_)
        gtk_window_destroy(shortcuts_);
    if (about_)
        gtk_window_destroy(about_);
    view_.Release();
    gtk_window_destroy(window_);
}

void TopWindow::Remeasured()
{
    // Never so small that the report's first lines can't show.
    int lineHeight = host_.Measure().LineHeight();
    gtk_widget_set_size_request(view_.Widget(), kNarrowest, 2 * kMargin + kFewestRows * lineHeight);
    view_.Remeasured();
    if (presented_)
        Refit();
}

// The text grew or shrank while the window shows: fitted to the report
// again as it was at start (a window the user left at its fitted size
// follows the text either way; one the user sized grows only as the text
// needs), as far as its screen allows, and with the report's top in sight.
void TopWindow::Refit()
{
    view_.ShowTop();
    if (gtk_window_is_maximized(window_) || gtk_window_is_fullscreen(window_))
        return;
    int width = 0, height = 0;
    gtk_window_get_default_size(window_, &width, &height);
    bool fitted = width == fitted_.width && height == fitted_.height;
    WindowSize fit = FittedSize();
    fitted_ = fit;
    if (!fitted) {
        fit.width = std::max(fit.width, width);
        fit.height = std::max(fit.height, height);
    }
    GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(window_));
    GdkMonitor *monitor = surface ? gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface)
                                  : nullptr;
    if (monitor) {
        GdkRectangle screen;
        gdk_monitor_get_geometry(monitor, &screen);
        fit.width = std::min(fit.width, std::max(width, screen.width));
        fit.height = std::min(fit.height, std::max(height, screen.height));
    }
    if (fit.width != width || fit.height != height)
        gtk_window_set_default_size(window_, fit.width, fit.height);
}

// On 4.14 and later the toolkit announces; before it, a soft key that
// has the focus says it as its description (the report's own says it when
// it has the focus).
void TopWindow::Announce(const std::string &text)
{
    if (text.empty())
        return;
#if GTK_CHECK_VERSION(4, 14, 0)
    gtk_accessible_announce(GTK_ACCESSIBLE(window_), text.c_str(), GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_MEDIUM);
#else
    for (GtkWidget *key : keys_) {
        if (gtk_widget_has_focus(key))
            gtk_accessible_update_property(GTK_ACCESSIBLE(key), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text.c_str(),
                                           -1);
    }
#endif
}

void TopWindow::PressSoftKey(UINT vk)
{
    if (!vk)
        return;
    PressKey(vk);
    view_.UserActed();
    view_.Touched();
}

void TopWindow::WriteDrawn() const
{
    if (!DrawnTextWanted())
        return;
    std::string out = FrameText(frame_);
    auto line = [&out](const std::string &kind, const std::string &text) { out += "@" + kind + " " + text + "\n"; };
    line("frame", std::to_string(Frames()));
    line("title", ToUtf8(frame_.title));
    line("active", gtk_window_is_active(window_) ? "1" : "0");
    if (std::string banner = BannerText(); !banner.empty())
        line("banner", banner);
    out += view_.DrawnLines(window_);
    if (gtk_widget_get_visible(bar_)) {
        for (int i = 0; i < 2; ++i) {
            if (gtk_widget_get_visible(keys_[i]))
                line("key", std::string(i == 0 ? "left " : "right ") + SurfaceBounds(keys_[i], window_) + " " +
                                gtk_button_get_label(GTK_BUTTON(keys_[i])));
        }
    }
    if (dialog_)
        line("box-button", SurfaceBounds(dialogOk_, dialog_) + " " + gtk_button_get_label(GTK_BUTTON(dialogOk_)));
    WriteDrawnText(out);
}

std::string TopWindow::BannerText() const
{
    return gtk_widget_get_visible(banner_) ? gtk_label_get_text(GTK_LABEL(bannerLabel_)) : "";
}

// What the start found wanting, as the program says it on standard error;
// a battery gone since (its charger's state read before, and now not) is
// said as well, while its last level is kept and once that is unknown too.
void TopWindow::ShowBanner()
{
    std::string note = host_.NoBatteryNote();
    const SYSTEM_POWER_STATUS_EX &power = host_.LastPower();
    if (!note.empty()) {
        note[0] = char(g_ascii_toupper(note[0]));
        note += ", and so are the times left.";
    } else if (power.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN) {
        note = "The battery is gone; the battery level is unknown (255), and so are the times left.";
    } else if (power.ACLineStatus == AC_LINE_UNKNOWN && chargerSeen_) {
        // The supplies read before are gone: the battery's level is kept
        // a few minutes, but nothing of it was read.
        note = "The battery is gone; the level shown is the last one read.";
    }
    chargerSeen_ = chargerSeen_ || power.ACLineStatus != AC_LINE_UNKNOWN;
    if (!note.empty() && note != gtk_label_get_text(GTK_LABEL(bannerLabel_)))
        gtk_label_set_text(GTK_LABEL(bannerLabel_), note.c_str());
    if (gtk_widget_get_visible(banner_) != !note.empty())
        gtk_widget_set_visible(banner_, !note.empty());
}

void TopWindow::ShowKeys(const Frame &frame)
{
    // While a box is up its OK is the dialog's: the bar stays as it was.
    if (frame.box.up)
        return;
    if (gtk_widget_get_visible(bar_) != frame.bar)
        gtk_widget_set_visible(bar_, frame.bar);
    for (int i = 0; i < 2; ++i) {
        const FrameKey &k = frame.keys[i];
        // Each change asks the toolkit for a new layout: only what changed.
        if (shownKeys_ && k.vk == keyVks_[i] && k.label == keyLabels_[i])
            continue;
        keyVks_[i] = k.vk;
        keyLabels_[i] = k.label;
        GtkWidget *button = keys_[i];
        // A blank key is not there to see, press, focus or hear; the other
        // stays at its own end.
        bool blank = !k.vk || Blank(k.label);
        gtk_widget_set_visible(button, !blank);
        if (blank)
            continue;
        std::string label = ToUtf8(k.label);
        gtk_button_set_label(GTK_BUTTON(button), label.c_str());
        // What it does, and the keyboard's key for it, as the terminal shows
        // beside its label.
        const HostKey *hostKey = HostKeyOf(k.vk);
        std::string tip = hostKey ? label + " (" + hostKey->name + ")" : label;
        gtk_widget_set_tooltip_text(button, tip.c_str());
    }
    shownKeys_ = true;
}

void TopWindow::Show(const Frame &frame)
{
    if (!presented_)
        raises_ = frame.raises;
    if (!presented_ || frame.title != frame_.title)
        gtk_window_set_title(window_, ToUtf8(frame.title).c_str());
    frame_ = frame;
    ShowBanner();
    ShowKeys(frame);
    view_.Show(frame.view);

    std::u16string boxText = frame.box.up ? frame.box.caption + u'\n' + frame.box.text : u"";
    if (boxText != dialogText_) {
        CloseDialog();
        dialogText_ = boxText;
    }
    // The window first, so that the dialog has its parent on the screen.
    if (frame.window && !presented_)
        Present();
    // Over the window once the window is on the screen, as a compositor
    // stacks a window over those that came before it.
    if (frame.box.up && !dialog_ && drawnOnce_)
        OpenDialog(frame.box);
    if (frame.raises != raises_) {
        raises_ = frame.raises;
        // Another copy's launcher let it bring a window to the front: the
        // window is presented with its token, which a compositor that
        // grants focus only so asks for.
        std::string token = host_.TakeActivation();
        if (!token.empty() && g_utf8_validate(token.c_str(), -1, nullptr))
            PresentWith(token);
        Present();
    }
}

// The next present asks with token: on X it carries the launch's time (and
// ends its notice); on Wayland it is the activation token itself, which the
// toolkit before 4.10 takes from the display rather than from the window.
void TopWindow::PresentWith(const std::string &token)
{
    gtk_window_set_startup_id(window_, token.c_str());
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay *display = gtk_widget_get_display(GTK_WIDGET(window_));
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
#if GTK_CHECK_VERSION(4, 10, 0)
        GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(window_));
        if (GDK_IS_TOPLEVEL(surface))
            gdk_toplevel_set_startup_id(GDK_TOPLEVEL(surface), token.c_str());
#else
        gdk_wayland_display_set_startup_notification_id(display, token.c_str());
#endif
    }
#endif
}

// The whole report at the user's font, and at least a phone's width.
WindowSize TopWindow::FittedSize()
{
    int roomWidth = 0, roomHeight = 0;
    DefaultRoom(host_.Measure(), roomWidth, roomHeight);
    int width = std::max(kPhoneWidth, roomWidth + 2 * kMargin);
    int height = NaturalHeight(gtk_window_get_titlebar(window_), width) + roomHeight + 2 * kMargin +
                 NaturalHeight(bar_, width);
    if (gtk_widget_get_visible(banner_))
        height += NaturalHeight(banner_, width);
    return {width, height};
}

// As the user last left it, else fitted to the report.
void TopWindow::DefaultSize()
{
    fitted_ = FittedSize();
    WindowSize kept = LoadWindowSize(WindowSizePath());
    WindowSize size = kept.Kept() ? kept : fitted_;
    gtk_window_set_default_size(window_, size.width, size.height);
}

// The size the user gave the window, for the next start; one left at its
// fitted size keeps nothing, so that the next start fits the text then.
// A maximised or full-screen window leaves what was kept as it was.
void TopWindow::KeepSize()
{
    if (!presented_ || gtk_window_is_maximized(window_) || gtk_window_is_fullscreen(window_))
        return;
    WindowSize size;
    gtk_window_get_default_size(window_, &size.width, &size.height);
    if (size.width == fitted_.width && size.height == fitted_.height)
        size = {};
    SaveWindowSize(WindowSizePath(), size);
}

void TopWindow::Present()
{
    if (!presented_)
        DefaultSize();
    presented_ = true;
    gtk_window_present(window_);
    if (dialog_)
        gtk_window_present(dialog_);
    else
        gtk_widget_grab_focus(view_.Widget());
}

void TopWindow::CloseDialog()
{
    if (!dialog_)
        return;
    gtk_window_destroy(dialog_);
    dialog_ = nullptr;
    dialogOk_ = nullptr;
}

// The message box up, as a modal dialog over the window: its caption, its
// icon, its text and its OK.
void TopWindow::OpenDialog(const FrameBox &frameBox)
{
    dialog_ = NewWindow();
    gtk_window_set_title(dialog_, ToUtf8(frameBox.caption).c_str());
    gtk_window_set_transient_for(dialog_, window_);
    gtk_window_set_modal(dialog_, TRUE);
    gtk_window_set_resizable(dialog_, FALSE);
    gtk_window_set_destroy_with_parent(dialog_, TRUE);
    gtk_widget_add_css_class(GTK_WIDGET(dialog_), "dialog");
    GtkWidget *content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    for (auto side : {&gtk_widget_set_margin_top, &gtk_widget_set_margin_bottom, &gtk_widget_set_margin_start,
                      &gtk_widget_set_margin_end})
        side(content, 18);
    GtkWidget *message = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    if ((frameBox.type & 0xF0) == MB_ICONERROR) {
        GtkWidget *icon = gtk_image_new_from_icon_name("dialog-error-symbolic");
        gtk_image_set_icon_size(GTK_IMAGE(icon), GTK_ICON_SIZE_LARGE);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        gtk_box_append(GTK_BOX(message), icon);
    }
    // The lines as the core laid them out for the window's width.
    std::string text;
    for (const std::u16string &line : frameBox.lines)
        text.append(text.empty() ? "" : "\n").append(ToUtf8(line));
    GtkWidget *label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(message), label);
    gtk_box_append(GTK_BOX(content), message);
    dialogOk_ = gtk_button_new_with_label(ToUtf8(frameBox.button).c_str());
    gtk_widget_add_css_class(dialogOk_, "suggested-action");
    gtk_widget_set_halign(dialogOk_, GTK_ALIGN_END);
    g_signal_connect(dialogOk_, "clicked", G_CALLBACK(WindowInput::DialogOk), nullptr);
    gtk_box_append(GTK_BOX(content), dialogOk_);
    gtk_window_set_child(dialog_, content);
    gtk_window_set_default_widget(dialog_, dialogOk_);
    g_signal_connect(dialog_, "close-request", G_CALLBACK(WindowInput::DialogClose), nullptr);
    g_signal_connect(dialog_, "realize", G_CALLBACK(WindowInput::DialogRealized), this);
    g_signal_connect(dialog_, "unrealize", G_CALLBACK(WindowInput::DialogUnrealized), this);
    GtkEventController *key = gtk_event_controller_key_new();
    g_signal_connect(key, "key-pressed", G_CALLBACK(WindowInput::DialogKey), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(dialog_), key);
    gtk_accessible_update_property(GTK_ACCESSIBLE(dialog_), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text.c_str(), -1);
    gtk_window_present(dialog_);
    gtk_widget_grab_focus(dialogOk_);
}

} // namespace platform::gtk

namespace platform::gtk {

namespace {

// A line of the keys' list: the key as the desktop draws keys, what it
// does, and what else, dimmed, under it.
void AddShortcut(GtkGrid *grid, int row, const char *accel, const char *title, const char *subtitle)
{
    GtkWidget *key = gtk_shortcut_label_new(accel);
    gtk_widget_set_halign(key, GTK_ALIGN_START);
    gtk_widget_set_valign(key, GTK_ALIGN_CENTER);
    gtk_grid_attach(grid, key, 0, row, 1, 1);
    GtkWidget *words = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_valign(words, GTK_ALIGN_CENTER);
    GtkWidget *label = gtk_label_new(title);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_box_append(GTK_BOX(words), label);
    if (subtitle) {
        GtkWidget *under = gtk_label_new(subtitle);
        gtk_label_set_xalign(GTK_LABEL(under), 0);
        gtk_label_set_wrap(GTK_LABEL(under), TRUE);
        gtk_widget_add_css_class(under, "dim-label");
        gtk_box_append(GTK_BOX(words), under);
    }
    gtk_widget_set_hexpand(words, TRUE);
    gtk_grid_attach(grid, words, 1, row, 1, 1);
    gtk_accessible_update_relation(GTK_ACCESSIBLE(key), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label, nullptr, -1);
}

gboolean CloseOnEscape(GtkWidget *widget, GVariant *args, gpointer data)
{
    (void)args;
    (void)data;
    gtk_window_close(GTK_WINDOW(widget));
    return TRUE;
}

} // namespace

// The keyboard's shortcuts (Ctrl+? and the primary menu), listed as GNOME
// programs list theirs: each key as the desktop draws keys, with a short
// title, in a window that fits a phone's width (the toolkit's own list
// window is wider than that) and scrolls where the screen is low.
void TopWindow::ShowShortcuts()
{
    if (shortcuts_) {
        gtk_window_present(shortcuts_);
        return;
    }
    shortcuts_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(shortcuts_, "Keyboard Shortcuts");
    gtk_window_set_transient_for(shortcuts_, window_);
    gtk_window_set_modal(shortcuts_, TRUE);
    gtk_window_set_hide_on_close(shortcuts_, TRUE);
    gtk_window_set_titlebar(shortcuts_, gtk_header_bar_new());
    gtk_window_set_default_size(shortcuts_, kPhoneWidth, -1);
#ifdef GDK_WINDOWING_WAYLAND
    g_signal_connect(shortcuts_, "map", G_CALLBACK(GiveAppId), nullptr);
#endif
    GtkEventController *keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                         gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                                                          gtk_callback_action_new(CloseOnEscape, nullptr, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(shortcuts_), keys);

    GtkGrid *grid = GTK_GRID(gtk_grid_new());
    gtk_grid_set_row_spacing(grid, 12);
    gtk_grid_set_column_spacing(grid, 18);
    for (auto side : {&gtk_widget_set_margin_top, &gtk_widget_set_margin_bottom, &gtk_widget_set_margin_start,
                      &gtk_widget_set_margin_end})
        side(GTK_WIDGET(grid), 18);
    int row = 0;
    AddShortcut(grid, row++, "F1", "Left soft key", nullptr);
    AddShortcut(grid, row++, "F2", "Right soft key", nullptr);
    for (size_t i = 0; i < kShortcutCount; ++i)
        AddShortcut(grid, row++, kShortcuts[i].accel, kShortcuts[i].title, kShortcuts[i].subtitle);
    GtkWidget *scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), GTK_WIDGET(grid));
    gtk_window_set_child(shortcuts_, scroller);
    gtk_window_present(shortcuts_);
}

} // namespace platform::gtk

namespace platform::gtk {

// The header bar's primary menu, as GNOME programs have it, with its
// actions on the window.
GtkWidget *TopWindow::NewPrimaryMenu()
{
    GSimpleActionGroup *actions = g_simple_action_group_new();
    const GActionEntry entries[] = {
        {"shortcuts", WindowInput::ShowShortcuts, nullptr, nullptr, nullptr, {}},
        {"about", WindowInput::ShowAbout, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(actions), entries, G_N_ELEMENTS(entries), this);
    gtk_widget_insert_action_group(GTK_WIDGET(window_), "win", G_ACTION_GROUP(actions));
    g_object_unref(actions);

    GtkWidget *button = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "open-menu-symbolic");
    // Flat, as the desktop's own programs draw their header bar's buttons.
    gtk_menu_button_set_has_frame(GTK_MENU_BUTTON(button), FALSE);
    // The menu made when first opened, as few open it: the window's start
    // pays for the button alone.
    gtk_menu_button_set_create_popup_func(GTK_MENU_BUTTON(button), WindowInput::MakeMenu, nullptr, nullptr);
    // F10 opens it, as it does a GNOME program's primary menu.
    gtk_menu_button_set_primary(GTK_MENU_BUTTON(button), TRUE);
    gtk_widget_set_tooltip_text(button, "Main Menu");
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, "Main Menu", -1);
    return button;
}

// The program's name, version, licence and home, as the build has them.
void TopWindow::ShowAbout()
{
    if (!about_) {
        about_ = GTK_WINDOW(gtk_about_dialog_new());
        GtkAboutDialog *about = GTK_ABOUT_DIALOG(about_);
        gtk_about_dialog_set_program_name(about, kAppName);
        gtk_about_dialog_set_version(about, CELLORA_VERSION);
        gtk_about_dialog_set_comments(about, "Estimates how long the battery will last");
        gtk_about_dialog_set_logo_icon_name(about, kAppId);
        gtk_about_dialog_set_website(about, CELLORA_HOMEPAGE);
        gtk_about_dialog_set_copyright(about, "© The Cellora developers");
        gtk_about_dialog_set_license_type(about, GTK_LICENSE_MIT_X11);
        gtk_window_set_transient_for(about_, window_);
        gtk_window_set_modal(about_, TRUE);
        gtk_window_set_hide_on_close(about_, TRUE);
#ifdef GDK_WINDOWING_WAYLAND
        g_signal_connect(about_, "map", G_CALLBACK(GiveAppId), nullptr);
#endif
    }
    gtk_window_present(about_);
}

} // namespace platform::gtk
