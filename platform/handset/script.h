// The scripted handset's script: one event a line, read as the device runs
// it, so a script of any length runs in the same small memory.  Internal to
// the platform layer.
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
//                      (UTF-8; a # in it is typed, not a comment); a text
//                      longer than kMaxLine bytes comes as several events
//                      of that line, each typed before the next is read
//   activate           the user switches to another program and back
//   close              the platform asks the program to close; only blank
//                      lines and comments may follow
//   show               the report view's text goes to standard output, and
//                      a message box that is up over it
//
// A # starts a comment; blank lines and surrounding spaces and tabs are
// allowed; a CR before the line feed is ignored, and so is a UTF-8
// byte-order mark before the first line.  Any line but a type line longer
// than kMaxLine bytes is refused, a comment's and a blank one's too; its
// error comes as soon as kMaxLine bytes of it are read, and the rest is
// skipped only when the next event is asked for, so a line that never
// ends is told of at once.
#ifndef CELLORA_HANDSET_SCRIPT_H
#define CELLORA_HANDSET_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The events, one entry each, in the order a usage text lists them: the
// parser knows a line's event by its name here, and the usage text and the
// message for an unknown event list them from here.
struct EventSyntax {
    EventKind kind;
    const char *name;       // the line's first word
    const char *arguments;  // as a usage text shows them; "" for none
    const char *does;       // what happens, for a usage text
};
extern const EventSyntax kEvents[];
extern const size_t kEventCount;

// The events as a usage text lists them, one a line: its name and
// arguments, and what it does.
std::string EventUsage();

struct ScriptError {
    int line = 0;
    std::string message;       // without the script name and line; bytes of
                               // the script in it are shown escaped
};

// The largest number of minutes one wait may run: a century of 365.25-day
// years, which takes over a minute to run (a year about a second).
constexpr uint32_t kMaxWaitMinutes = 100u * 525960u;

// The longest line but a type line's, and the longest text one type event
// carries.
constexpr size_t kMaxLine = 4096;

// Reads a script a piece at a time, never holding more than about two
// lines of it.
class ScriptReader {
public:
    // Fills buffer with up to size bytes of the script: how many, 0 at its
    // end, -1 on a failure (with errno set).
    using Source = std::function<ptrdiff_t(char *buffer, size_t size)>;
    explicit ScriptReader(Source source);

    enum class Result {
        Event,   // event holds the next event
        Error,   // error holds a malformed line; reading goes on after it
        End,     // the script has ended
        Failed   // the script can't be read on (error says why)
    };
    Result Next(Event &event, ScriptError &error);

private:
    // More of the script after what is held; false at its end or on a
    // failure.
    bool Fill();
    // The next line whole, with start_ past it; or, for a line longer
    // than kMaxLine, what is held of it, with start_ where it was.
    std::string_view Line(bool &whole);
    // Drops the rest of a line too long to hold.
    void SkipRest();
    // The error for a line too long to hold, whose rest is dropped before
    // the next line is read.
    Result TooLong(ScriptError &error, std::string message);
    bool TypeMore(Event &event);

    Source source_;
    std::string held_;      // read, not yet used, from start_ on
    size_t start_ = 0;
    bool atEnd_ = false;
    int readError_ = 0;
    bool begun_ = false;
    int line_ = 0;
    int closeLine_ = 0;     // the close, once there is one
    bool typing_ = false;   // within a type line too long for one event
    bool skipping_ = false; // within a refused line too long to hold
};

// Every event of a script held in memory, in order; every malformed line in
// errors.  The script may be used only when errors is empty.
struct ParsedScript {
    std::vector<Event> events;
    std::vector<ScriptError> errors;
};
ParsedScript ParseScript(std::string_view text);

} // namespace platform::handset

#endif
