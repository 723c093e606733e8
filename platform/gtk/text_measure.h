// Text as the window shows it, measured and laid out with Pango in the
// desktop's font, at its text scale.  Private to gtk/.
#ifndef CELLORA_GTK_TEXT_MEASURE_H
#define CELLORA_GTK_TEXT_MEASURE_H

#include <string>
#include <string_view>

#include <gtk/gtk.h>

namespace platform::gtk {

// A run of the view's text for Pango: UTF-8, with a control character shown
// as a middle dot, as the terminal shows it.
std::string DisplayText(std::u16string_view text);

class TextMeasure {
public:
    // Measures with the font and resolution of widget, which the desktop's
    // settings follow.
    explicit TextMeasure(GtkWidget *widget);
    ~TextMeasure();
    TextMeasure(const TextMeasure &) = delete;
    TextMeasure &operator=(const TextMeasure &) = delete;

    // The desktop's font or text scale changed: measure anew.
    void Refresh();

    // In logical pixels.
    int TextWidth(std::u16string_view text);
    int LineHeight() const { return lineHeight_; }
    int CharWidth() const { return charWidth_; }
    int ScrollBarWidth() const;

    // One line of text, ready to draw or hit-test.
    PangoLayout *Layout(std::u16string_view text);

private:
    GtkWidget *widget_;
    PangoLayout *layout_ = nullptr;
    int lineHeight_ = 16;
    int charWidth_ = 8;
};

} // namespace platform::gtk

#endif
