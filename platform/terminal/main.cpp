// The program's start on a Linux terminal: the host in place, WinMain run
// with the command line as the handset would pass it, the terminal given back.
#include <string>

#include "coredll/utf.h"
#include "terminal/terminal_host.h"

int main(int argc, char **argv)
{
    // The command line without the program's name, as one string.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    std::u16string cmdline = platform::FromUtf8(line);

    platform::terminal::TerminalHost host;
    host.Start();
    platform::SetHost(&host);
    int result = WinMain(platform::ProgramInstance(), nullptr, cmdline.data(), SW_SHOW);
    host.Stop();
    platform::SetHost(nullptr);
    return result;
}
