/*
 * Turns a frame's UTF-16 text into the code points a screen reader counts in, carrying the caret
 * and selection offsets along, and finds the character, word or line around an offset in such a
 * text. RangeAt takes LF alone as a line's end, which fits what ReadTextOf gives, where CR LF has
 * already become LF. ReportSummary works on the UTF-16 text directly and picks out at most two
 * lines to be spoken.
 */
#include "read_text.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/utf.h"

namespace platform::gtk {

namespace {

bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n';
}

} // namespace

ReadText ReadTextOf(const FrameView &view)
{
    ReadText read;
    std::u16string_view units = view.text;
    // Each UTF-16 offset asked for, in order, and where it is kept.
    std::vector<std::pair<size_t, size_t *>> at = {
        {view.caretOffset, &read.caret}, {view.selStart, &read.selFrom}, {view.selEnd, &read.selTo}};
    // Sorted, so that one pass over the text can settle all three.
    std::sort(at.begin(), at.end());
    auto next = at.begin();
    for (size_t i = 0; i < units.size();) {
        // Settled before the character at i is read, so an offset inside a surrogate pair lands
        // after the whole character. In "a\r\nb" the offset 3, before b, becomes 2.
        for (; next != at.end() && next->first <= i; ++next)
            *next->second = read.text.size();
        char32_t c = NextCodePoint(units, i);
        // CR LF is one line break, as the frame's text has it.
        if (!(c == U'\r' && i < units.size() && units[i] == u'\n'))
            read.text.push_back(IsSurrogate(c) ? U'\uFFFD' : c);
    }
    for (; next != at.end(); ++next)
        *next->second = read.text.size();
    return read;
}

void RangeAt(const std::u32string &text, size_t offset, ReadBy by, size_t &start, size_t &end)
{
    offset = std::min(offset, text.size());
    start = end = offset;
    switch (by) {
    case ReadBy::Character:
        end = std::min(offset + 1, text.size());
        return;
    case ReadBy::Word:
        while (start > 0 && !IsSpace(text[start - 1]))
            --start;
        while (end < text.size() && !IsSpace(text[end]))
            ++end;
        // The break is left out, so the last word of a line stops before it and doesn't run into
        // the next line.
        while (end < text.size() && IsSpace(text[end]) && text[end] != U'\n')
            ++end;
        return;
    case ReadBy::Line:
        while (start > 0 && text[start - 1] != U'\n')
            --start;
        while (end < text.size() && text[end] != U'\n')
            ++end;
        if (end < text.size())
            ++end;
        return;
    }
}

std::string ReportSummary(const FrameView &view)
{
    std::u16string_view text = view.text;
    std::string summary;
    bool headline = true;
    for (size_t from = 0; from < text.size();) {
        size_t to = std::min(text.find(u'\n', from), text.size());
        std::u16string_view line = text.substr(from, to - from);
        from = to + 1;
        size_t first = line.find_first_not_of(u" \t\r");
        if (first == std::u16string_view::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(u" \t\r") + 1 - first);
        if (headline) {
            summary = ToUtf8(line);
            headline = false;
        } else if (line.find(u"left") != std::u16string_view::npos) {
            summary += "; " + ToUtf8(line);
            break;
        }
    }
    return summary;
}

} // namespace platform::gtk
