#include "gtk/text_measure.h"

#include <algorithm>

#include "coredll/utf.h"

namespace platform::gtk {

namespace {

char32_t Shown(char32_t c)
{
    return IsControl(c) ? U'\u00B7' : c;
}

} // namespace

std::string DisplayText(std::u16string_view text)
{
    std::u16string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = NextCodePoint(text, i);
        AppendUtf16(shown, IsSurrogate(c) ? U'\uFFFD' : Shown(c));
    }
    return ToUtf8(shown);
}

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
    layout_ = gtk_widget_create_pango_layout(widget_, nullptr);
    PangoContext *context = pango_layout_get_context(layout_);
    PangoFontMetrics *metrics = pango_context_get_metrics(context, nullptr, nullptr);
    lineHeight_ = std::max(1, PANGO_PIXELS_CEIL(pango_font_metrics_get_height(metrics)));
    charWidth_ = std::max(1, PANGO_PIXELS_CEIL(pango_font_metrics_get_approximate_char_width(metrics)));
    pango_font_metrics_unref(metrics);
}

int TextMeasure::TextWidth(std::u16string_view text)
{
    int width = 0;
    pango_layout_get_size(Layout(text), &width, nullptr);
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
