/*
 * Prints the shared parts of a program's help and settles its exit status. One table of fault
 * options feeds the synopsis, the help lines and the argument parser, so a new row appears in all
 * three. The key lists are read from the host key table in the same way. AnswerWritten belongs
 * after the last print, since it flushes and judges all that went to standard output.
 */
#include "startup/usage.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "seam/faults.h"
#include "seam/keypad.h"

namespace platform {

namespace {

struct FaultOption {
    const char *option;
    Fault fault;
    const char *does;
};

const FaultOption kFaultOptions[] = {
    {"--fail=menubar", Fault::MenuBar, "the platform refuses the program its soft-key bar"},
    {"--fail=view", Fault::EditWindow, "the platform refuses the program its report view"},
};

} // namespace

void PrintHostKeys()
{
    for (size_t i = 0; i < kHostKeyCount; ++i)
        printf("  %-10s %s\n", kHostKeys[i].name, kHostKeys[i].does);
}

void PrintScriptKeys()
{
    // Keys with a null script name have no scripted form and are passed over.
    for (size_t i = 0; i < kHostKeyCount; ++i)
        if (kHostKeys[i].script)
            printf("  %-10s %s\n", kHostKeys[i].script, kHostKeys[i].does);
}

const char *FaultSynopsis()
{
    // Built on the first call and kept, so the pointer returned stays valid after the function
    // ends. The two rows give "[--fail=menubar] [--fail=view]".
    static const std::string synopsis = [] {
        std::string s;
        for (const FaultOption &f : kFaultOptions)
            s.append(s.empty() ? "[" : " [").append(f.option).append("]");
        return s;
    }();
    return synopsis.c_str();
}

void PrintFaultOptions()
{
    for (const FaultOption &f : kFaultOptions)
        printf("  %-14s  %s\n", f.option, f.does);
    printf("  %-14s  (for testing the failure box)\n", "");
}

bool TakeFaultOption(std::string_view arg)
{
    // The whole argument must match. On false nothing was injected, and the caller still has to
    // deal with the argument.
    for (const FaultOption &f : kFaultOptions) {
        if (arg == f.option) {
            InjectFault(f.fault, true);
            return true;
        }
    }
    return false;
}

void PrintDesktopEnvironment()
{
    printf("  CELLORA_POWER_SUPPLY  the power-supply folder to read (/sys/class/power_supply)\n"
           "  XDG_RUNTIME_DIR       where the running copy is found (else /tmp/cellora-UID)\n");
}

int AnswerWritten(const char *program)
{
    // ferror can report an earlier failed write while this flush succeeds and sets no errno.
    // Clearing it first keeps a stale reason out of the message, which then falls back to EIO.
    errno = 0;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return 0;
    // A reader that closed the pipe early has had what it wanted, so this counts as success. It is
    // reached only where SIGPIPE doesn't end the process first.
    if (errno == EPIPE)
        return 0;
    fprintf(stderr, "%s: can't write to standard output: %s\n", program,
            strerror(errno ? errno : EIO));
    return 1;
}

} // namespace platform
