#include "gtk/keys.h"

#include <gdk/gdkkeysyms.h>

namespace platform::gtk {

namespace {

struct KeyName {
    unsigned keyval;
    UINT vk;
};

// The same keys the terminal maps: F1 and F2 the soft keys, Esc the
// handset's Back, the editing and moving keys; the keypad's as well.
const KeyName kKeys[] = {
    {GDK_KEY_F1, VK_F1},           {GDK_KEY_F2, VK_F2},         {GDK_KEY_Return, VK_RETURN},
    {GDK_KEY_KP_Enter, VK_RETURN}, {GDK_KEY_ISO_Enter, VK_RETURN}, {GDK_KEY_BackSpace, VK_BACK},
    {GDK_KEY_Escape, VK_ESCAPE},   {GDK_KEY_Back, VK_ESCAPE},   {GDK_KEY_Left, VK_LEFT},
    {GDK_KEY_KP_Left, VK_LEFT},    {GDK_KEY_Right, VK_RIGHT},   {GDK_KEY_KP_Right, VK_RIGHT},
    {GDK_KEY_Up, VK_UP},           {GDK_KEY_KP_Up, VK_UP},      {GDK_KEY_Down, VK_DOWN},
    {GDK_KEY_KP_Down, VK_DOWN},    {GDK_KEY_Home, VK_HOME},     {GDK_KEY_KP_Home, VK_HOME},
    {GDK_KEY_End, VK_END},         {GDK_KEY_KP_End, VK_END},    {GDK_KEY_Delete, VK_DELETE},
    {GDK_KEY_KP_Delete, VK_DELETE},
};

} // namespace

UINT KeyFromKeyval(unsigned keyval)
{
    for (const KeyName &k : kKeys)
        if (k.keyval == keyval)
            return k.vk;
    return 0;
}

} // namespace platform::gtk
