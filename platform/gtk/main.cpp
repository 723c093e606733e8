// The program's start in a window of a Linux desktop or phone:
//   cellora-gtk [--help | --version] [--fail=menubar] [--fail=view]
// The --fail options make the platform refuse the program its soft-key bar
// or its report view, for tests of the failure box.
#include <stdio.h>

#include <string_view>

#include "coredll/faults.h"
#include "gtk/gtk_host.h"
#include "gtk/keys.h"
#include "usage/startup.h"
#include "usage/usage.h"

namespace {

// Handed to AnswerOptions as a callback from main, so it must print without a GtkHost or an open
// display. Keys come from two places: PrintHostKeys, then the kShortcuts table.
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
    // Names are padded to ten columns, so a longer name pushes its own meaning out of line with
    // the rest.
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

// Options are dealt with first, then the faults are set, and only then does a host exist for
// RunProgram to run on.
int main(int argc, char **argv)
{
    platform::OpenStandardDescriptors();
    // The answers come before any display is opened.
    int status = 0;
    // A true result means the run is already answered, and status, filled in by reference, becomes
    // the exit code.
    if (platform::AnswerOptions(argc, argv, "cellora-gtk", PrintUsage, status))
        return status;
    // The faults must be set before Start and RunProgram, so that they are in force when the
    // program first asks for its bar or view. Both may be given together; an argument that matches
    // neither is passed over here.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--fail=menubar")
            platform::InjectFault(platform::Fault::MenuBar, true);
        else if (arg == "--fail=view")
            platform::InjectFault(platform::Fault::EditWindow, true);
    }

    platform::gtk::GtkHost host;
    // After a failed Start the exit code is 1, and neither RunProgram nor Stop is reached.
    if (!host.Start())
        return 1;
    // The program takes no command line.
    int result = platform::RunProgram(host, u"");
    // The result is held in a variable so that the host is stopped before main returns it.
    host.Stop();
    return result;
}
