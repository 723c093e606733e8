// The program's start in a window of a Linux desktop or phone:
//   cellora-gtk [--help | --version] [--fail=menubar] [--fail=view]
// The --fail options make the platform refuse the program its soft-key bar
// or its report view, for tests of the failure box.
#include <signal.h>
#include <stdio.h>

#include <string>
#include <string_view>

#include "coredll/faults.h"
#include "gtk/gtk_host.h"
#include "usage/usage.h"

namespace {

constexpr const char *kProgram = "cellora-gtk";

void PrintUsage()
{
    printf("usage: cellora-gtk [--help | --version] [--fail=menubar] [--fail=view]\n"
           "\n"
           "Estimates how long the battery will last, in a window: reads the charger and\n"
           "the battery level at start, each minute and when Refresh is pressed, and shows\n"
           "a report of the standby and talk time left.\n"
           "\n"
           "The soft keys are buttons below the report; a click or tap presses one.  Keys:\n");
    platform::PrintHostKeys();
    printf("\n"
           "The window's close button closes the program.\n"
           "\n"
           "One copy runs at a time, in a window or on a terminal: a second one brings the\n"
           "first to the front and ends.\n"
           "\n"
           "Options:\n"
           "  --help          this text\n"
           "  --version       the version\n"
           "  --fail=menubar  the platform refuses the program its soft-key bar, to show\n"
           "                  the failure box\n"
           "  --fail=view     the platform refuses the program its report view\n"
           "\n"
           "Environment:\n"
           "  CELLORA_POWER_SUPPLY  the power-supply folder to read (/sys/class/power_supply)\n"
           "  XDG_RUNTIME_DIR       where the running copy is found (else /tmp/cellora-UID)\n"
           "  GSK_RENDERER          GTK's renderer (else cairo, with GL off)\n"
           "  DISPLAY, WAYLAND_DISPLAY  the display to open\n");
}

} // namespace

int main(int argc, char **argv)
{
    // The answers come before any display is opened.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "--version") {
            signal(SIGPIPE, SIG_IGN); // a reader that leaves early is no error
            if (arg == "--help")
                PrintUsage();
            else
                printf("%s %s\n", kProgram, CELLORA_VERSION);
            return platform::AnswerWritten(kProgram);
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
