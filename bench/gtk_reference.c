/* The window benchmark's yardstick: a minimal GTK 4 window that draws 12
 * lines of text with Pango and changes them once a minute, as the window
 * program does; nothing else.  With CELLORA_DRAWN_TEXT set it writes that
 * file after drawing, as cellora-gtk does, so that both are timed alike. */
#include <stdio.h>
#include <stdlib.h>

#include <gtk/gtk.h>

static int s_minutes;

static void Draw(GtkDrawingArea *area, cairo_t *cr, int width, int height, gpointer data)
{
    (void)width;
    (void)height;
    (void)data;
    GString *text = g_string_new(NULL);
    for (int i = 0; i < 12; ++i)
        g_string_append_printf(text, "%s line %d, minute %d", i ? "\n" : "", i + 1, s_minutes);
    PangoLayout *layout = gtk_widget_create_pango_layout(GTK_WIDGET(area), text->str);
    GdkRGBA color;
#if GTK_CHECK_VERSION(4, 10, 0)
    gtk_widget_get_color(GTK_WIDGET(area), &color);
#else
    gtk_style_context_get_color(gtk_widget_get_style_context(GTK_WIDGET(area)), &color);
#endif
    gdk_cairo_set_source_rgba(cr, &color);
    cairo_move_to(cr, 4, 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    g_string_free(text, TRUE);

    const char *path = getenv("CELLORA_DRAWN_TEXT");
    if (path && *path) {
        char *temp = g_strconcat(path, ".new", NULL);
        FILE *file = fopen(temp, "w");
        if (file) {
            fprintf(file, "frame\n");
            if (fclose(file) == 0)
                rename(temp, path);
        }
        g_free(temp);
    }
}

static gboolean Minute(gpointer area)
{
    ++s_minutes;
    gtk_widget_queue_draw(GTK_WIDGET(area));
    return G_SOURCE_CONTINUE;
}

static gboolean Closed(GtkWindow *window, gpointer loop)
{
    (void)window;
    g_main_loop_quit(loop);
    return FALSE;
}

int main(void)
{
    gtk_init();
    GMainLoop *loop = g_main_loop_new(NULL, FALSE);
    GtkWidget *window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "Reference");
    gtk_window_set_default_size(GTK_WINDOW(window), 240, 320);
    GtkWidget *area = gtk_drawing_area_new();
    gtk_widget_add_css_class(area, "view");
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), Draw, NULL, NULL);
    gtk_window_set_child(GTK_WINDOW(window), area);
    g_signal_connect(window, "close-request", G_CALLBACK(Closed), loop);
    g_timeout_add_seconds(60, Minute, area);
    gtk_window_present(GTK_WINDOW(window));
    g_main_loop_run(loop);
    return 0;
}
