// The process's signals as a descriptor, for a host's event loop: the signals
// that end or change the program are read from it in the loop, so that they
// go through the program's own paths and wake it only when sent.  Beside it,
// the guard that ends the process when the loop can't: a loop held in a call
// it can't wait on together with the descriptor (a write to a terminal that
// was stopped, a toolkit's round trip to a display that doesn't answer) would
// otherwise leave the signal pending for ever.  Shared by the terminal and
// window hosts.
#ifndef CELLORA_DESKTOP_SIGNALS_H
#define CELLORA_DESKTOP_SIGNALS_H

#include <signal.h>

#include <initializer_list>

namespace platform {

// Ignores SIGPIPE (a reader that goes away shows up as a failed write, not
// a killed process), blocks the signals given (in every thread started
// after this) and returns a non-blocking signalfd for them.  -1, with the
// reason on standard error after program's name, when there is none: the
// signals then act as by default.
int OpenSignalFd(const char *program, std::initializer_list<int> signals);

// How long the loop has to end the program its own way once one of the
// guarded signals is sent.
constexpr int kEndingGraceMs = 1000;

// Ends the process with status 0 kEndingGraceMs after one of the signals
// given is sent, or after EndingBegan, unless it has ended by then.  The
// signals must already be blocked (OpenSignalFd); the guard only looks at
// them, and the loop still reads them from its own descriptor.  Once a
// process; false, with the reason on standard error, when the guard could
// not be set (the signals then wait for the loop, as without it).
bool GuardEnding(const char *program, const sigset_t &signals);
// The loop has taken an ending signal from its descriptor and is closing:
// the guard, which may not have seen the signal, gives it the same second.
void EndingBegan();
// What the guard does before it ends the process: put the terminal back as
// far as that can be done without waiting on anything.  Runs on the
// guard's thread, while the loop may be anywhere: it may only use calls
// that are safe from a signal handler.  nullptr: nothing.
void SetEndingRestore(void (*restore)());

} // namespace platform

#endif
