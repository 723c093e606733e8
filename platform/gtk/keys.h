// GDK's key values as the handset's keypad.  Internal to the platform layer.
#ifndef CELLORA_GTK_KEYS_H
#define CELLORA_GTK_KEYS_H

#include "coredll/coredll.h"

namespace platform::gtk {

// The virtual key for a GDK key value, 0 for a key that is not one of the
// handset's (typed text comes through the input method instead).
UINT KeyFromKeyval(unsigned keyval);

} // namespace platform::gtk

#endif
