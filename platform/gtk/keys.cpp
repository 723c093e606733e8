#include "gtk/keys.h"

#include <gdk/gdkkeysyms.h>

#include "coredll/keypad.h"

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

} // namespace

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

} // namespace platform::gtk
