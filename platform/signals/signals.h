// The process's signals as a descriptor, for a host's event loop: the
// signals that end or change the program are read from it in the loop, so
// that they go through the program's own paths and wake it only when sent.
// Shared by the terminal and window hosts.  Internal to the platform layer.
#ifndef CELLORA_SIGNALS_SIGNALS_H
#define CELLORA_SIGNALS_SIGNALS_H

#include <initializer_list>

namespace platform {

// Ignores SIGPIPE (a reader that goes away shows up as a failed write, not
// a killed process), blocks the signals given (in every thread started
// after this) and returns a non-blocking signalfd for them.  -1, with the
// reason on standard error after program's name, when there is none: the
// signals then act as by default.
int OpenSignalFd(const char *program, std::initializer_list<int> signals);

} // namespace platform

#endif
