// The one start-up sequence of the Linux programs: the standard descriptors
// made sure of, the host's own options answered before anything runs, and the
// program's WinMain run on the host.  Shared by the terminal, window and
// scripted hosts.
#ifndef CELLORA_STARTUP_STARTUP_H
#define CELLORA_STARTUP_STARTUP_H

#include <optional>
#include <string>

#include "seam/host.h"

namespace platform {

// The first thing main does.  Opens /dev/null on any of descriptors 0, 1
// and 2 that is closed, as daemons do: a descriptor opened later (the
// signals', a socket's) then never takes the place of standard output.  It
// is opened for reading only, so a write to a closed standard output still
// fails as one (EBADF).  Then answers --help (usage() prints the text) and
// --version ("PROGRAM VERSION") when they come before any "--": the exit
// status, and the program ends.  Nothing, with nothing written, for a
// command line without them.
std::optional<int> StartUp(int argc, char **argv, const char *program, void (*usage)());

// The program's WinMain on host with the command line given, the host
// taken away again once it returns; WinMain's result.  Inline: the
// program's WinMain is linked after this library.
inline int RunProgram(Host &host, std::u16string commandLine)
{
    SetHost(&host);
    int result = WinMain(ProgramInstance(), nullptr, commandLine.data(), SW_SHOW);
    SetHost(nullptr); // nothing reaches the host once the program has ended
    return result;
}

} // namespace platform

#endif
