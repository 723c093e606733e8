// The program's start in a window of a Linux desktop or phone:
//   cellora-gtk [--version] [--fail=menubar] [--fail=view]
// The --fail options make the platform refuse the program its soft-key bar
// or its report view, for tests of the failure box.
#include <stdio.h>

#include <string>
#include <string_view>

#include "coredll/faults.h"
#include "gtk/gtk_host.h"

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--version") {
            printf("cellora-gtk %s\n", CELLORA_VERSION);
            return 0;
        } else if (arg == "--fail=menubar") {
            platform::InjectFault(platform::Fault::MenuBar, true);
        } else if (arg == "--fail=view") {
            platform::InjectFault(platform::Fault::EditWindow, true);
        }
    }

    platform::gtk::GtkHost host;
    if (!host.Start())
        return 1;
    platform::SetHost(&host);
    // The program takes no command line.
    WCHAR none[] = {0};
    int result = WinMain(platform::ProgramInstance(), nullptr, none, SW_SHOW);
    host.Stop();
    platform::SetHost(nullptr);
    return result;
}
