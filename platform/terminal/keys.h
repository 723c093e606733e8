// The terminal's keys as the handset's keypad.  Internal to the platform
// layer.
#ifndef CELLORA_TERMINAL_KEYS_H
#define CELLORA_TERMINAL_KEYS_H

namespace platform::terminal {

// Reads every key waiting on the open screen without blocking and hands each
// to the core, in order: F1 and F2 as the soft keys, Enter, Backspace, Esc
// (the handset's Back), the arrows, Home, End and Delete as keys, everything
// printable as typed text.
void ReadKeys();

} // namespace platform::terminal

#endif
