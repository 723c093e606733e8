#include "keys.h"

#include <gdk/gdkkeysyms.h>

#include "seam/keypad.h"

namespace platform::gtk {

namespace {

// What GDK reads from the keyboard, as the keypad table names it: the same
// keys the terminal maps, the keypad's own and a phone's Back as well.
struct GdkKey {
    unsigned keyval;
    const char *name;
};

const GdkKey kKeys[] = {
    {GDK_KEY_F1, "F1"},           {GDK_KEY_F2, "F2"},
    {GDK_KEY_Return, "Enter"},    {GDK_KEY_KP_Enter, "Enter"},     {GDK_KEY_ISO_Enter, "Enter"},
    {GDK_KEY_BackSpace, "Backspace"}, {GDK_KEY_Escape, "Esc"},     {GDK_KEY_Back, "Esc"},
    {GDK_KEY_Delete, "Delete"},   {GDK_KEY_KP_Delete, "Delete"},
    {GDK_KEY_Up, "Up"},           {GDK_KEY_KP_Up, "Up"},           {GDK_KEY_Down, "Down"},
    {GDK_KEY_KP_Down, "Down"},    {GDK_KEY_Left, "Left"},          {GDK_KEY_KP_Left, "Left"},
    {GDK_KEY_Right, "Right"},     {GDK_KEY_KP_Right, "Right"},     {GDK_KEY_Home, "Home"},
    {GDK_KEY_KP_Home, "Home"},    {GDK_KEY_End, "End"},            {GDK_KEY_KP_End, "End"},
    {GDK_KEY_Page_Up, "PageUp"},  {GDK_KEY_KP_Page_Up, "PageUp"},  {GDK_KEY_Page_Down, "PageDown"},
    {GDK_KEY_KP_Page_Down, "PageDown"},
};

constexpr GdkModifierType kNone = GdkModifierType(0);

} // namespace

// F5 and Ctrl+R refresh and Ctrl+Q and Ctrl+W close, as in GNOME's
// programs; F1 stays the handset's left soft key.
const ShortcutKey kShortcuts[] = {
    {Shortcut::Refresh, GDK_KEY_F5, kNone, "F5", "F5", "refreshes (presses the left soft key)", "Refresh",
     "The left soft key"},
    {Shortcut::Refresh, GDK_KEY_r, GDK_CONTROL_MASK, "<Control>r", "Ctrl+R", "refreshes (presses the left soft key)",
     "Refresh", "The left soft key"},
    {Shortcut::Copy, GDK_KEY_c, GDK_CONTROL_MASK, "<Control>c", "Ctrl+C", "copies the selected text", "Copy", nullptr},
    {Shortcut::SelectAll, GDK_KEY_a, GDK_CONTROL_MASK, "<Control>a", "Ctrl+A", "selects the whole report", "Select all",
     nullptr},
    {Shortcut::Close, GDK_KEY_q, GDK_CONTROL_MASK, "<Control>q", "Ctrl+Q", "closes the program", "Close", nullptr},
    {Shortcut::Close, GDK_KEY_w, GDK_CONTROL_MASK, "<Control>w", "Ctrl+W", "closes the program", "Close", nullptr},
    {Shortcut::List, GDK_KEY_question, GDK_CONTROL_MASK, "<Control>question", "Ctrl+?",
     "lists these keys", "Keyboard shortcuts", nullptr},
};
const size_t kShortcutCount = sizeof kShortcuts / sizeof kShortcuts[0];

UINT KeyFromKeyval(unsigned keyval)
{
    for (const GdkKey &k : kKeys) {
        if (k.keyval == keyval) {
            const HostKey *key = HostKeyNamed(k.name);
            return key ? key->vk : 0;
        }
    }
    return 0;
}

bool IsCaretKey(UINT vk)
{
    switch (vk) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
        return true;
    default:
        return false;
    }
}

Shortcut ShortcutOf(unsigned keyval, GdkModifierType state)
{
    auto modifiers = GdkModifierType(state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK));
    unsigned lower = gdk_keyval_to_lower(keyval);
    for (const ShortcutKey &s : kShortcuts) {
        // Ctrl+? is typed with Shift on most keyboards: Shift is not asked.
        if (s.keyval == lower && s.modifiers == modifiers)
            return s.does;
    }
    return Shortcut::None;
}

} // namespace platform::gtk
