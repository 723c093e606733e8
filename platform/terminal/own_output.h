// A way of our own to an output the process shares.  Private to terminal/.
#ifndef CELLORA_TERMINAL_OWN_OUTPUT_H
#define CELLORA_TERMINAL_OWN_OUTPUT_H

namespace platform::terminal {

// A descriptor of our own to what fd names (a pipe, a terminal), that
// doesn't wait in writes: opened afresh, so that the flag is on our open
// file and not on the one the shell shares.  -1 when it can't be had (no
// /proc, or another file there by now).
int OpenOwnNonBlocking(int fd);

} // namespace platform::terminal

#endif
