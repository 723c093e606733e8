// The terminal's keys as the handset's keypad.  Private to terminal/.
#ifndef CELLORA_TERMINAL_KEYS_H
#define CELLORA_TERMINAL_KEYS_H

#include "screen.h"

namespace platform::terminal {

// Reads every key waiting on the open screen without blocking and hands each
// to the core, in order: the keys of the keypad's table (F1 and F2 the soft
// keys, Esc the handset's Back) as keys, with Shift the caret keys that
// select, a click on a soft key of the screen as its key, everything
// printable as typed text.  Other keys are dropped.
void ReadKeys(const Screen &screen);

} // namespace platform::terminal

#endif
