// GDK's key values as the handset's keypad, and the window's own shortcuts as
// GNOME programs have them.  Private to gtk/.
#ifndef CELLORA_GTK_KEYS_H
#define CELLORA_GTK_KEYS_H

#include <cstddef>

#include <gdk/gdk.h>

#include "coredll/coredll.h"

namespace platform::gtk {

// The virtual key for a GDK key value, 0 for a key that is not one of the
// handset's (typed text comes through the input method instead).
UINT KeyFromKeyval(unsigned keyval);

// The keys that move the caret, which select with Shift held.
bool IsCaretKey(UINT vk);

// The window's shortcuts, beside the handset's keys.
enum class Shortcut { None, Refresh, Close, Copy, SelectAll, List };
struct ShortcutKey {
    Shortcut does;
    unsigned keyval;
    GdkModifierType modifiers;
    const char *accel;   // as GTK writes it, for the shortcuts list
    const char *name;    // as a keyboard labels it, for the usage
    const char *meaning;
    const char *title;    // in the shortcuts list, with what else it is under it
    const char *subtitle;
};
extern const ShortcutKey kShortcuts[];
extern const size_t kShortcutCount;

// The shortcut a key press is, if any.
Shortcut ShortcutOf(unsigned keyval, GdkModifierType state);

} // namespace platform::gtk

#endif
