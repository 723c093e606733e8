// The real machine as the handset, on a terminal: the monotonic clock, the
// desktop's services (the kernel's power supplies, the process's signals, the
// other copies of the program), the terminal as screen and keypad, and the
// log of reports when standard output is not a terminal.  Draws the frames
// the core presents and nothing else.  Private to terminal/.
#ifndef CELLORA_TERMINAL_TERMINAL_HOST_H
#define CELLORA_TERMINAL_TERMINAL_HOST_H

#include <string>

#include "seam/host.h"
#include "desktop/desktop_host.h"
#include "report_log.h"
#include "screen.h"

namespace platform::terminal {

class TerminalHost final : public DesktopHost {
public:
    TerminalHost();
    ~TerminalHost() override;

    // Takes the process's signals (SIGINT, SIGTERM, SIGHUP and SIGQUIT close
    // the program, SIGWINCH resizes, SIGPIPE is ignored) and chooses between the
    // screen (standard output is a terminal) and the log (it isn't).  The
    // screen itself is taken only once there is something to show, so a copy
    // that finds another running leaves the terminal untouched.
    void Start();
    // Gives the terminal back as it was found.
    void Stop();
    // The process's exit status for the program's: the program's own,
    // unless the host failed at what it was asked (writing the log).
    int ExitStatus(int programStatus) const;

    // The desktop's wait, which also ends the flash and draws a resize.
    void Wait(uint64_t deadlineMs) override;
    void ScreenSize(int &cols, int &rows) override;
    int TextWidth(std::u16string_view run) override;
    void Present(const Frame &frame) override;

private:
    bool OpenScreen();
    // Draws the frame on the screen, or writes it to the log.
    void Show();
    // The terminal takes no output now: Show is called again once it does.
    bool OutputStuck();
    // The log's descriptor watched for room and for its reader going.
    void WatchLog();
    // After a write to the log: goes on watching, or closes the program.
    void LogWritten(bool ok);
    bool OnSignal(int signo);
    void Resize();
    void KeysReady(short revents);
    // Where the program shows, for the user of another copy.
    std::string Where() const;

    bool wantScreen_ = false;   // standard output is a terminal
    bool screenFailed_ = false; // ...but not one we can drive
    bool readKeys_ = false;     // standard input is a terminal
    Screen screen_;
    ReportLog log_;
    Frame frame_;               // the last presented
    bool drawn_ = false;
    bool redrawWhole_ = false;
    bool flash_ = false;
    int waitingForRoom_ = -1;   // the terminal's output watched for room on this
};

} // namespace platform::terminal

#endif
