#include "gtk/drawn_text.h"

#include <stdio.h>
#include <stdlib.h>

#include <gtk/gtk.h>

#include "aygshell/softkeys.h"
#include "coredll/display.h"
#include "coredll/input.h"
#include "coredll/utf.h"
#include "gtk/top_window.h"

namespace platform::gtk {

namespace {

// Bounds in the window's surface, as a pointer there would be placed.
void PutBounds(std::string &out, GtkWidget *widget, GtkWindow *window)
{
    graphene_rect_t r;
    if (!gtk_widget_compute_bounds(widget, GTK_WIDGET(window), &r))
        r = GRAPHENE_RECT_INIT(0, 0, 0, 0);
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window), &sx, &sy);
    char buffer[96];
    snprintf(buffer, sizeof buffer, " %d %d %d %d ", int(r.origin.x + sx), int(r.origin.y + sy), int(r.size.width),
             int(r.size.height));
    out += buffer;
}

// Text on one line of the file.
std::string OneLine(std::string text)
{
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

void WriteDrawn(const TopWindow &top, const Drawn &drawn)
{
    static const char *path = getenv("CELLORA_DRAWN_TEXT");
    if (!path || !*path)
        return;
    std::string out = "frame " + std::to_string(top.frames) + "\n";
    out += "title " + OneLine(ToUtf8(top.shownTitle)) + "\n";
    for (const std::string &line : drawn.view)
        out += "view " + line + "\n";
    if (drawn.caretRow >= 0)
        out += "caret " + std::to_string(drawn.caretRow) + " " + std::to_string(drawn.caretColumn) + "\n";
    if (gtk_widget_get_visible(top.bar)) {
        for (int i = 0; i < 2; ++i) {
            out += i == 0 ? "key left" : "key right";
            PutBounds(out, top.keys[i], top.window);
            out += OneLine(gtk_button_get_label(GTK_BUTTON(top.keys[i]))) + "\n";
        }
    }
    std::u16string caption, text;
    if (top.dialog && GetMessageBoxText(top.box, caption, text)) {
        out += "box " + OneLine(ToUtf8(caption)) + "\n";
        out += "box-text " + OneLine(ToUtf8(text)) + "\n";
        out += "box-button";
        PutBounds(out, top.dialogOk, top.dialog);
        out += "OK\n";
    }
    std::string temp = std::string(path) + ".new";
    FILE *file = fopen(temp.c_str(), "w");
    if (!file)
        return;
    bool ok = fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = fclose(file) == 0 && ok;
    if (ok)
        rename(temp.c_str(), path);
}

} // namespace platform::gtk
