#include "gtk/text_measure.h"

#include <algorithm>

#include "coredll/utf.h"

namespace platform::gtk {

namespace {

bool IsControl(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// One code point from text at i (a surrogate pair as one); i moves past it.
char32_t NextCodePoint(std::u16string_view text, size_t &i)
{
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    return c;
}

int Utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

char32_t Shown(char32_t c)
{
    return IsControl(c) ? U'\u00B7' : c;
}

} // namespace

std::string DisplayText(std::u16string_view text)
{
    std::u16string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        AppendUtf16(shown, Shown(NextCodePoint(text, i)));
    return ToUtf8(shown);
}

int ByteOfUnit(std::u16string_view text, size_t units)
{
    int byte = 0;
    for (size_t i = 0; i < text.size() && i < units;)
        byte += Utf8Length(Shown(NextCodePoint(text, i)));
    return byte;
}

size_t UnitOfByte(std::u16string_view text, int byte)
{
    int at = 0;
    size_t i = 0;
    while (i < text.size() && at < byte)
        at += Utf8Length(Shown(NextCodePoint(text, i)));
    return i;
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
