// The scripted handset's script: one event a line, read in full before the
// device starts, so a broken script runs nothing.  Internal to the platform
// layer.
//
//   power AC PERCENT   the charger state and the battery percent (each 0..255)
//                      from this moment on; the opening power lines hold from
//                      the start, and those right after a wait from the
//                      moment it ends, the tick due then included
//   wait MINUTES       the clock runs that many minutes (0 to a century), the
//                      program getting each timer tick as it falls due
//   key KEY            a key press, named as in the keypad's table: left and
//                      right are the soft keys, back the Back key (Esc on a
//                      terminal); up, down, enter, backspace, delete, home,
//                      end
//   type TEXT          the rest of the line after one space, typed as is
//                      (UTF-8; a # in it is typed, not a comment)
//   activate           the user switches to another program and back
//   close              the platform asks the program to close; only blank
//                      lines and comments may follow
//   show               the report view's text goes to standard output, and
//                      a message box that is up over it
//
// A # starts a comment; blank lines and surrounding spaces and tabs are
// allowed; a CR before the line feed is ignored.
#ifndef CELLORA_HANDSET_SCRIPT_H
#define CELLORA_HANDSET_SCRIPT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coredll/coredll.h"

namespace platform::handset {

enum class EventKind { Power, Wait, Key, Type, Activate, Close, Show };

struct Event {
    EventKind kind = EventKind::Show;
    int line = 0;              // 1-based line of the script
    BYTE acLine = 0;           // Power
    BYTE percent = 0;          // Power
    uint32_t minutes = 0;      // Wait
    UINT vk = 0;               // Key
    std::u16string text;       // Type
};

struct ScriptError {
    int line = 0;
    std::string message;       // without the script name and line; bytes of
                               // the script in it are shown escaped
};

// The largest number of minutes one wait may run: a century of 365.25-day
// years, which takes about half a minute to run (a year under a second).
constexpr uint32_t kMaxWaitMinutes = 100u * 525960u;

// Every event of the script, in order; every malformed line in errors.  The
// script may be used only when errors is empty.
struct ParsedScript {
    std::vector<Event> events;
    std::vector<ScriptError> errors;
};
ParsedScript ParseScript(std::string_view text);

} // namespace platform::handset

#endif
