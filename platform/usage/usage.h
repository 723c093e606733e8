// What a host's start answers before anything runs (--help, --version):
// the keypad as a usage text lists it, and the status of an answer written
// to standard output.  Shared by the terminal, window and scripted hosts.
// Internal to the platform layer.
#ifndef CELLORA_USAGE_USAGE_H
#define CELLORA_USAGE_USAGE_H

namespace platform {

// Every key of the keypad, one a line on standard output: its name on a
// keyboard and what it does.
void PrintHostKeys();

// The environment the desktop's services read, one variable a line, as a
// usage text's "Environment:" lists them.
void PrintDesktopEnvironment();

// The exit status once an answer has been written to standard output: 0
// when it all went out, or when the reader closed the pipe (SIGPIPE must
// be ignored for that); else 1, with the reason on standard error after
// the program's name.
int AnswerWritten(const char *program);

} // namespace platform

#endif
