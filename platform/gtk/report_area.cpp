/*
 * Gives the drawing area a text that a screen reader can query, kept as a copy of the last frame's
 * text, caret and selection. TellReportText compares each new frame with the copy, stores what
 * differs and notifies GTK; the interface callbacks only read the copy, so they need no frame.
 * Offsets count code points throughout, and contents leave as UTF-8 bytes. Below GTK 4.14 the same
 * two functions are built without the interface, so callers need no version test.
 */
#include "report_area.h"

#include <algorithm>
#include <string>
#include <utility>

#include "read_text.h"

#if GTK_CHECK_VERSION(4, 14, 0)

namespace platform::gtk {

namespace {

// Both ends are clamped, so a range that runs past the end or is reversed gives a shorter or an
// empty result: for five characters, 3 to 100 gives the last two. The returned bytes belong to the
// caller.
GBytes *Utf8(const std::u32string &text, size_t from, size_t to)
{
    to = std::min(to, text.size());
    from = std::min(from, to);
    glong written = 0;
    gchar *utf8 = g_ucs4_to_utf8(reinterpret_cast<const gunichar *>(text.data() + from), glong(to - from), nullptr,
                                 &written, nullptr);
    // Text that can't be converted gives empty bytes, not null.
    if (!utf8)
        return g_bytes_new(nullptr, 0);
    // The bytes take over the buffer and free it later, so it is neither copied nor freed here.
    return g_bytes_new_take(utf8, size_t(written));
}

ReadBy ReadByOf(GtkAccessibleTextGranularity granularity)
{
    switch (granularity) {
    case GTK_ACCESSIBLE_TEXT_GRANULARITY_CHARACTER:
        return ReadBy::Character;
    case GTK_ACCESSIBLE_TEXT_GRANULARITY_WORD:
        return ReadBy::Word;
    default:
        return ReadBy::Line;
    }
}

} // namespace

} // namespace platform::gtk

// The parent must come first, as GObject casts between the two by address. The text is held by
// pointer because GObject hands out zeroed memory and runs no C++ constructors: init makes it and
// finalize deletes it.
struct CelloraReportArea {
    GtkDrawingArea parent;
    platform::gtk::ReadText *read;
};

struct CelloraReportAreaClass {
    GtkDrawingAreaClass parent;
};

static void cellora_report_area_text_init(GtkAccessibleTextInterface *iface);

G_DEFINE_TYPE_WITH_CODE(CelloraReportArea, cellora_report_area, GTK_TYPE_DRAWING_AREA,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_ACCESSIBLE_TEXT, cellora_report_area_text_init))

static platform::gtk::ReadText &Read(GtkAccessibleText *self)
{
    return *G_TYPE_CHECK_INSTANCE_CAST(self, cellora_report_area_get_type(), CelloraReportArea)->read;
}

static void cellora_report_area_init(CelloraReportArea *self)
{
    self->read = new platform::gtk::ReadText;
}

static void cellora_report_area_finalize(GObject *object)
{
    delete G_TYPE_CHECK_INSTANCE_CAST(object, cellora_report_area_get_type(), CelloraReportArea)->read;
    // The parent's finalize ends the object's life, so it comes last.
    G_OBJECT_CLASS(cellora_report_area_parent_class)->finalize(object);
}

static void cellora_report_area_class_init(CelloraReportAreaClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = cellora_report_area_finalize;
}

static GBytes *ReadContents(GtkAccessibleText *self, unsigned start, unsigned end)
{
    return platform::gtk::Utf8(Read(self).text, start, end);
}

static GBytes *ReadContentsAt(GtkAccessibleText *self, unsigned offset, GtkAccessibleTextGranularity granularity,
                              unsigned *start, unsigned *end)
{
    const std::u32string &text = Read(self).text;
    size_t from = 0, to = 0;
    platform::gtk::RangeAt(text, offset, platform::gtk::ReadByOf(granularity), from, to);
    *start = unsigned(from);
    *end = unsigned(to);
    return platform::gtk::Utf8(text, from, to);
}

static unsigned ReadCaret(GtkAccessibleText *self)
{
    return unsigned(Read(self).caret);
}

static gboolean ReadSelection(GtkAccessibleText *self, gsize *count, GtkAccessibleTextRange **ranges)
{
    const platform::gtk::ReadText &read = Read(self);
    *count = read.selTo > read.selFrom ? 1 : 0;
    if (ranges)
        *ranges = nullptr;
    if (!*count)
        return FALSE;
    // A range is a start and a length, not an end: a selection from 4 to 9 is given as 4 and 5.
    // The caller frees the array, so it comes from g_new.
    if (ranges) {
        *ranges = g_new(GtkAccessibleTextRange, 1);
        (*ranges)[0] = {gsize(read.selFrom), gsize(read.selTo - read.selFrom)};
    }
    return TRUE;
}

// Plain text: no attributes of its own, and none by default.
static gboolean ReadAttributes(GtkAccessibleText *self, unsigned offset, gsize *count,
                               GtkAccessibleTextRange **ranges, char ***names, char ***values)
{
    (void)self;
    (void)offset;
    *count = 0;
    if (ranges)
        *ranges = nullptr;
    // An empty list is still an array with its closing null, which the caller can walk and free.
    if (names)
        *names = g_new0(char *, 1);
    if (values)
        *values = g_new0(char *, 1);
    return FALSE;
}

static void ReadDefaultAttributes(GtkAccessibleText *self, char ***names, char ***values)
{
    (void)self;
    if (names)
        *names = g_new0(char *, 1);
    if (values)
        *values = g_new0(char *, 1);
}

static void cellora_report_area_text_init(GtkAccessibleTextInterface *iface)
{
    iface->get_contents = ReadContents;
    iface->get_contents_at = ReadContentsAt;
    iface->get_caret_position = ReadCaret;
    iface->get_selection = ReadSelection;
    iface->get_attributes = ReadAttributes;
    iface->get_default_attributes = ReadDefaultAttributes;
}

namespace platform::gtk {

GtkWidget *NewReportArea()
{
    return GTK_WIDGET(g_object_new(cellora_report_area_get_type(), "accessible-role", GTK_ACCESSIBLE_ROLE_TEXT_BOX,
                                   nullptr));
}

// The reader is told of a new text as all of it replaced, and of the caret
// and the selection when they moved.
void TellReportText(GtkWidget *area, const FrameView &view)
{
    auto *self = GTK_ACCESSIBLE_TEXT(area);
    ReadText &read = Read(self);
    ReadText now = ReadTextOf(view);
    if (now.text != read.text) {
        unsigned old = unsigned(read.text.size());
        read.text.clear();
        if (old)
            gtk_accessible_text_update_contents(self, GTK_ACCESSIBLE_TEXT_CONTENT_CHANGE_REMOVE, 0, old);
        // Only the string is moved out of now; its caret and selection are still compared below.
        read.text = std::move(now.text);
        if (!read.text.empty())
            gtk_accessible_text_update_contents(self, GTK_ACCESSIBLE_TEXT_CONTENT_CHANGE_INSERT, 0,
                                                unsigned(read.text.size()));
    }
    // The copy is updated before the reader is told, as it may ask for the caret at once.
    if (now.caret != read.caret) {
        read.caret = now.caret;
        gtk_accessible_text_update_caret_position(self);
    }
    if (now.selFrom != read.selFrom || now.selTo != read.selTo) {
        read.selFrom = now.selFrom;
        read.selTo = now.selTo;
        gtk_accessible_text_update_selection_bound(self);
    }
}

} // namespace platform::gtk

#else

namespace platform::gtk {

GtkWidget *NewReportArea()
{
    return GTK_WIDGET(g_object_new(GTK_TYPE_DRAWING_AREA, "accessible-role", GTK_ACCESSIBLE_ROLE_TEXT_BOX, nullptr));
}

void TellReportText(GtkWidget *area, const FrameView &view)
{
    (void)area;
    (void)view;
}

} // namespace platform::gtk

#endif
