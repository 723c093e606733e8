// The program's start in a window of a Linux desktop or phone:
//   cellora-gtk [--help | --version] [--fail=menubar] [--fail=view]
// The --fail options make the platform refuse the program its soft-key bar
// or its report view, for tests of the failure box.
#include <stdio.h>

#include "gtk_host.h"
#include "keys.h"
#include "startup/startup.h"
#include "startup/usage.h"

namespace {

void PrintUsage()
{
    printf("usage: cellora-gtk [--help | --version] %s\n"
           "\n"
           "Estimates how long the battery will last, in a window: reads the charger and\n"
           "the battery level at start, each minute and when Refresh is pressed, and shows\n"
           "a report of the standby and talk time left.\n"
           "\n"
           "The soft keys are buttons below the report; a click or tap presses one.  Keys:\n",
           platform::FaultSynopsis());
    platform::PrintHostKeys();
    for (size_t i = 0; i < platform::gtk::kShortcutCount; ++i) {
        const platform::gtk::ShortcutKey &s = platform::gtk::kShortcuts[i];
        printf("  %-10s %s\n", s.name, s.meaning);
    }
    printf("\n"
           "The report can be selected with the pointer or with Shift and the caret keys,\n"
           "and copied; a right click or a long press opens a menu with Copy and Select All.\n"
           "The window's close button closes the program.\n"
           "\n"
           "One copy runs at a time, in a window or on a terminal: a second one brings the\n"
           "first to the front and ends.\n"
           "\n"
           "Options:\n"
           "  --help          this text\n"
           "  --version       the version\n");
    platform::PrintFaultOptions();
    printf("\n"
           "Environment:\n");
    platform::PrintDesktopEnvironment();
    printf("  GSK_RENDERER          GTK's renderer (else cairo, with GL off)\n"
           "  DISPLAY, WAYLAND_DISPLAY  the display to open\n");
}

} // namespace

int main(int argc, char **argv)
{
    // The answers come before any display is opened.
    if (std::optional<int> answered = platform::StartUp(argc, argv, "cellora-gtk", PrintUsage))
        return *answered;
    for (int i = 1; i < argc; ++i)
        platform::TakeFaultOption(argv[i]);

    platform::gtk::GtkHost host;
    if (!host.Start())
        return 1;
    // The program takes no command line.
    int result = platform::RunProgram(host, u"");
    host.Stop();
    return result;
}
