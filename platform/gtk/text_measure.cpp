/*
 * Turns UTF-16 text into a Pango layout in the desktop's font and keeps that font's line height
 * and character width. Refresh builds the one layout and both metrics, first from the constructor
 * and again after a font change. Layout and TextWidth both put their text into that shared layout,
 * so a pointer from Layout shows its text only until the next call of either, and Refresh drops
 * it.
 */
#include "text_measure.h"

#include <algorithm>

#include "text/printable.h"
#include "text/utf.h"

namespace platform::gtk {

std::string DisplayText(std::u16string_view text)
{
    return ToUtf8(ShownText(text));
}

// Sinking takes over a floating reference or adds one, so the widget lasts until the destructor's
// unref.
TextMeasure::TextMeasure(GtkWidget *widget) : widget_(GTK_WIDGET(g_object_ref_sink(widget)))
{
    Refresh();
}

TextMeasure::~TextMeasure()
{
    if (layout_)
        g_object_unref(layout_);
    g_object_unref(widget_);
}

void TextMeasure::Refresh()
{
    if (layout_)
        g_object_unref(layout_);
    PangoContext *context = gtk_widget_create_pango_context(widget_);
    // The desktop's font at its text scale, taken from the settings as they
    // are now: the widget's style follows a change only at its next frame.
    char *name = nullptr;
    int dpi = 0;
    g_object_get(gtk_widget_get_settings(widget_), "gtk-font-name", &name, "gtk-xft-dpi", &dpi, nullptr);
    if (name) {
        PangoFontDescription *font = pango_font_description_from_string(name);
        double points = pango_font_description_get_size(font) / double(PANGO_SCALE);
        if (points > 0 && !pango_font_description_get_size_is_absolute(font)) {
            // The setting is in 1024ths of a dot per inch: 122880 is 120, which makes 11 points 11
            // * 120 / 72 = 18.33 pixels. Unset, it counts as 96.
            double perInch = dpi > 0 ? dpi / 1024.0 : 96.0;
            pango_font_description_set_absolute_size(font, points * perInch / 72.0 * PANGO_SCALE);
        }
        pango_context_set_font_description(context, font);
        pango_font_description_free(font);
        g_free(name);
    }
    layout_ = pango_layout_new(context);
    PangoFontMetrics *metrics = pango_context_get_metrics(context, nullptr, nullptr);
    lineHeight_ = std::max(1, PANGO_PIXELS_CEIL(pango_font_metrics_get_height(metrics)));
    charWidth_ = std::max(1, PANGO_PIXELS_CEIL(pango_font_metrics_get_approximate_char_width(metrics)));
    pango_font_metrics_unref(metrics);
    g_object_unref(context);
}

int TextMeasure::TextWidth(std::u16string_view text)
{
    int width = 0;
    pango_layout_get_size(Layout(text), &width, nullptr);
    // Rounded up, so that 1025 Pango units take 2 pixels and the text isn't cut.
    return PANGO_PIXELS_CEIL(width);
}

int TextMeasure::ScrollBarWidth() const
{
    return std::max(6, charWidth_);
}

PangoLayout *TextMeasure::Layout(std::u16string_view text)
{
    std::string utf8 = DisplayText(text);
    pango_layout_set_text(layout_, utf8.data(), int(utf8.size()));
    return layout_;
}

} // namespace platform::gtk
