// The program's start on a Linux terminal: the host in place, WinMain run
// with the command line as the handset would pass it, the terminal given back.
#include <stdio.h>

#include <string>

#include "text/utf.h"
#include "terminal_host.h"
#include "startup/startup.h"
#include "startup/usage.h"

namespace {

void PrintUsage()
{
    printf("usage: cellora [--help | --version]\n"
           "\n"
           "Estimates how long the battery will last: reads the charger and the battery\n"
           "level at start, each minute and when Refresh is pressed, and shows a report\n"
           "of the standby and talk time left.\n"
           "\n"
           "On a terminal it takes the screen; the soft keys are shown at the bottom, and a\n"
           "click on one presses it; a click in the report puts the caret there.  With\n"
           "Shift held, the caret keys select.  Keys:\n");
    platform::PrintHostKeys();
    printf("  %-10s %s\n", "Ctrl-C", "closes the program");
    printf("  %-10s %s\n", "Ctrl-\\", "closes it too");
    printf("\n"
           "When standard output is not a terminal (cellora > battery.log) it writes the\n"
           "report instead, once a refresh, followed by an empty line, until the reader\n"
           "goes away or it is stopped.\n"
           "\n"
           "One copy runs at a time: a second one brings the first to the front and ends.\n"
           "\n"
           "Environment:\n");
    platform::PrintDesktopEnvironment();
    printf("  TERM                  the terminal's type\n");
}

} // namespace

int main(int argc, char **argv)
{
    // The host's own options, answered before anything starts; the program
    // itself takes none.
    if (std::optional<int> answered = platform::StartUp(argc, argv, "cellora", PrintUsage))
        return *answered;

    // The command line without the program's name, as one string.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }

    platform::terminal::TerminalHost host;
    host.Start();
    int result = platform::RunProgram(host, platform::FromUtf8(line));
    host.Stop();
    return host.ExitStatus(result);
}
