/*
 * Formats widget places and replaces the drawn-text file by way of a ".new" file beside it, so a
 * reader finds the old text or the new, never a part.
 */
#include "drawn_text.h"

#include <stdio.h>
#include <stdlib.h>

namespace platform::gtk {

std::string SurfaceBounds(GtkWidget *widget, GtkWindow *window)
{
    graphene_rect_t r;
    // Without bounds the size is 0 0 and the place is the surface offset alone.
    if (!gtk_widget_compute_bounds(widget, GTK_WIDGET(window), &r))
        r = GRAPHENE_RECT_INIT(0, 0, 0, 0);
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window), &sx, &sy);
    char buffer[96];
    snprintf(buffer, sizeof buffer, "%d %d %d %d", int(r.origin.x + sx), int(r.origin.y + sy), int(r.size.width),
             int(r.size.height));
    return buffer;
}

namespace {

const char *Path()
{
    // Read once, at the first call; later changes to the environment don't count.
    static const char *path = getenv("CELLORA_DRAWN_TEXT");
    return path && *path ? path : nullptr;
}

} // namespace

bool DrawnTextWanted()
{
    return Path() != nullptr;
}

void WriteDrawnText(const std::string &text)
{
    const char *path = Path();
    if (!path)
        return;
    std::string temp = std::string(path) + ".new";
    FILE *file = fopen(temp.c_str(), "w");
    if (!file)
        return;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closed even after a short write; buffered text may fail only here.
    ok = fclose(file) == 0 && ok;
    if (ok)
        rename(temp.c_str(), path);
}

} // namespace platform::gtk
