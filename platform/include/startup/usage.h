// What a host's start answers before anything runs (--help, --version): the
// keypad and the environment as a usage text lists them, the test options
// that turn the platform's faults on (their usage lines and their one parser,
// so that no main reaches the faults itself), and the status of an answer
// written to standard output.  Shared by the terminal, window and scripted
// hosts.
#ifndef CELLORA_STARTUP_USAGE_H
#define CELLORA_STARTUP_USAGE_H

#include <string_view>

namespace platform {

// Every key of the keypad, one a line on standard output: its name on a
// keyboard and what it does.
void PrintHostKeys();

// The keys a handset script names, one a line on standard output: its name
// in a script and what it does.
void PrintScriptKeys();

// The test options that make the platform refuse the program something, for
// tests of the failure box: their part of a usage line ("[--fail=menubar]
// [--fail=view]"), their lines of a usage text's "Options:", and the one
// parser of them, which turns the fault an option names on and says
// whether arg was one.
const char *FaultSynopsis();
void PrintFaultOptions();
bool TakeFaultOption(std::string_view arg);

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
