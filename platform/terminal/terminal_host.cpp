#include "terminal_host.h"

#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "seam/input.h"
#include "keys.h"

namespace platform::terminal {

namespace {

// The smallest screen the window layout can be given: a title row, one row
// of client area, the soft-key bar; a text column and the scroll bar.
constexpr int kMinRows = 3;
constexpr int kMinCols = 2;

} // namespace

TerminalHost::TerminalHost() : DesktopHost("cellora"), log_(STDOUT_FILENO)
{
    desktop_.holdTold = [this] { return screen_.IsOpen(); };
}

TerminalHost::~TerminalHost()
{
    Stop();
}

void TerminalHost::Start()
{
    desktop_.TakeSignals({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH},
                         [this](int signo) { return OnSignal(signo); });

    wantScreen_ = isatty(STDOUT_FILENO) == 1;
    readKeys_ = wantScreen_ && isatty(STDIN_FILENO) == 1;
    // Characters in and out of the terminal, and the cells each takes,
    // follow the user's locale; taken up before any text is laid out, and
    // only for a screen, so that a log run doesn't pay for loading it.
    if (wantScreen_) {
        setlocale(LC_ALL, "");
    } else {
        // Nothing to send yet: only the error that a closed reader raises.
        log_.Open();
        WatchLog();
    }

    desktop_.OpenSingleCopy([this] { return Where(); });
}

void TerminalHost::Stop()
{
    // Said before the screen opened; said again now that it is gone.
    if (screen_.IsOpen() && !desktop_.NoBatteryNote().empty())
        desktop_.TellAgainFirst("cellora: " + desktop_.NoBatteryNote());
    if (waitingForRoom_ >= 0)
        desktop_.Loop().Remove(waitingForRoom_); // the screen's descriptor goes with it
    waitingForRoom_ = -1;
    screen_.Close();
    // What the output takes now of reports still waiting; the rest is not
    // waited for.
    if (!log_.Gone())
        log_.Flush();
    // What was held for standard error, if it takes it: most often it is
    // the terminal that took no more output, not waited for either.
    desktop_.Close();
}

int TerminalHost::ExitStatus(int programStatus) const
{
    return log_.Error() ? 1 : programStatus;
}

bool TerminalHost::OpenScreen()
{
    if (screen_.IsOpen())
        return true;
    if (!wantScreen_ || screenFailed_)
        return false;
    if (!screen_.Open()) {
        const char *term = getenv("TERM");
        desktop_.Tell(std::string("cellora: can't drive a terminal of type \"") + (term ? term : "") +
             "\"; writing the reports as text instead");
        screenFailed_ = true;
        readKeys_ = false;
        return false;
    }
    if (readKeys_)
        desktop_.Loop().Add(STDIN_FILENO, POLLIN, [this](short revents) { KeysReady(revents); });
    redrawWhole_ = true;
    return true;
}

void TerminalHost::Wait(uint64_t deadlineMs)
{
    DesktopHost::Wait(std::min(deadlineMs, screen_.FlashEndsAt()));
    if (screen_.FlashEndsAt() <= NowMs()) {
        if (!screen_.EndFlash())
            redrawWhole_ = true; // turned back with the frame, once it can be drawn
        else
            OutputStuck(); // sent on as the terminal makes room
    }
    // A resize that left the window as it was is drawn here: the core
    // presents only frames that changed.
    if (redrawWhole_)
        Show();
}

void TerminalHost::KeysReady(short revents)
{
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // The terminal has gone: nothing more will be typed or seen.
        readKeys_ = false;
        desktop_.Loop().Remove(STDIN_FILENO);
        AskToClose();
    } else if (screen_.IsOpen()) {
        ReadKeys(screen_);
    }
}

bool TerminalHost::OnSignal(int signo)
{
    if (signo == SIGWINCH) {
        Resize();
        return true;
    }
    if (signo == SIGHUP) {
        // The terminal hung up: its input can only report the hang-up.
        readKeys_ = false;
        desktop_.Loop().Remove(STDIN_FILENO);
    }
    return false; // closes the program
}

void TerminalHost::Resize()
{
    int cols, rows;
    if (!screen_.IsOpen() || !TerminalSize(cols, rows))
        return;
    screen_.Resize(cols, rows);
    redrawWhole_ = true;
    // Top-level windows fill the screen.
    ScreenSizeChanged();
}

void TerminalHost::Present(const Frame &frame)
{
    // Brought to the front: something else may have drawn over the screen,
    // and the user is told where the program is.
    if (frame.raises != frame_.raises)
        flash_ = redrawWhole_ = true;
    frame_ = frame;
    drawn_ = false;
    Show();
}

bool TerminalHost::OutputStuck()
{
    // Before the screen is taken the terminal is asked for room, and
    // watched on standard output; after, the screen sends what it holds.
    int fd = screen_.IsOpen() ? screen_.OutputFd() : STDOUT_FILENO;
    if (screen_.IsOpen() ? screen_.SendOutput() : TakesOutputNow(STDOUT_FILENO))
        return false;
    if (waitingForRoom_ != fd) {
        if (waitingForRoom_ >= 0)
            desktop_.Loop().Remove(waitingForRoom_);
        waitingForRoom_ = fd;
        desktop_.Loop().Add(fd, POLLOUT, [this, fd](short revents) {
            waitingForRoom_ = -1;
            desktop_.Loop().Remove(fd);
            if (revents & (POLLERR | POLLHUP | POLLNVAL))
                AskToClose(); // the terminal has gone
            else
                Show();
        });
    }
    return true;
}

void TerminalHost::WatchLog()
{
    int fd = log_.Fd();
    if (!log_.WantsWatch()) {
        desktop_.Loop().Remove(fd);
        return;
    }
    desktop_.Loop().Add(fd, log_.WatchEvents(), [this, fd](short revents) {
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // The reader closed its end: the reports have nowhere to go.
            log_.ReaderGone();
            desktop_.Loop().Remove(fd);
            AskToClose();
        } else {
            LogWritten(log_.Flush());
        }
    });
}

void TerminalHost::LogWritten(bool ok)
{
    if (ok) {
        WatchLog();
        return;
    }
    // The reader has gone (quietly), or the output failed.
    if (int error = log_.Error())
        desktop_.Tell(std::string("cellora: can't write the report: ") + strerror(error));
    desktop_.Loop().Remove(log_.Fd());
    AskToClose();
}

void TerminalHost::Show()
{
    // Drawn only once the frame before has gone to the terminal, the newest
    // frame then: the output held stays a frame's worth, and a terminal that
    // takes nothing gets no more.
    if (wantScreen_ && !screenFailed_ && OutputStuck())
        return;
    if (OpenScreen()) {
        if (!drawn_ || redrawWhole_) {
            screen_.Draw(frame_, redrawWhole_);
            drawn_ = true;
            redrawWhole_ = false;
        }
        if (flash_) {
            screen_.Flash(NowMs());
            flash_ = false;
        }
        OutputStuck(); // what the terminal didn't take yet goes as it makes room
        return;
    }
    flash_ = false;
    redrawWhole_ = false;
    if (log_.Gone())
        return;
    LogWritten(log_.Update(frame_));
}

void TerminalHost::ScreenSize(int &cols, int &rows)
{
    if (screen_.IsOpen())
        screen_.Size(cols, rows);
    else if (!wantScreen_ || screenFailed_ || !TerminalSize(cols, rows))
        Host::ScreenSize(cols, rows);
    cols = std::max(cols, kMinCols);
    rows = std::max(rows, kMinRows);
}

int TerminalHost::TextWidth(std::u16string_view run)
{
    return TextCells(run);
}

std::string TerminalHost::Where() const
{
    char tty[256];
    bool onTerminal = ttyname_r(STDOUT_FILENO, tty, sizeof tty) == 0;
    if (wantScreen_ && !screenFailed_)
        return onTerminal ? std::string("on the terminal ") + tty : "on a terminal";
    if (onTerminal)
        return std::string("and writing its reports as text on the terminal ") + tty;
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode))
        return "and writing its reports to a pipe";
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISSOCK(st.st_mode))
        return "and writing its reports to a socket";
    char path[4096];
    ssize_t n = readlink("/proc/self/fd/1", path, sizeof path);
    if (n > 0 && size_t(n) < sizeof path && path[0] == '/')
        return "and writing its reports to " + std::string(path, size_t(n));
    return "and writing its reports to its standard output";
}

} // namespace platform::terminal
