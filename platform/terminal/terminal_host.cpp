#include "terminal/terminal_host.h"

#include <errno.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battery/sysfs_power.h"
#include "coredll/clock.h"
#include "coredll/input.h"
#include "signals/signals.h"
#include "terminal/keys.h"

namespace platform::terminal {

namespace {

// The smallest screen the window layout can be given: a title row, one row
// of client area, the soft-key bar; a text column and the scroll bar.
constexpr int kMinRows = 3;
constexpr int kMinCols = 2;

} // namespace

TerminalHost::TerminalHost() : log_(STDOUT_FILENO) {}

TerminalHost::~TerminalHost()
{
    Stop();
    if (signalFd_ >= 0)
        close(signalFd_);
}

void TerminalHost::Start()
{
    // Read from a descriptor in Wait, so they end the program through its
    // own close path and wake it only when sent.
    signalFd_ = OpenSignalFd("cellora", {SIGINT, SIGTERM, SIGHUP, SIGWINCH});

    wantScreen_ = isatty(STDOUT_FILENO) == 1;
    readKeys_ = wantScreen_ && isatty(STDIN_FILENO) == 1;
    // Characters in and out of the terminal, and the cells each takes,
    // follow the user's locale; taken up before any text is laid out, and
    // only for a screen, so that a log run doesn't pay for loading it.
    if (wantScreen_)
        setlocale(LC_ALL, "");

    registry_.Open("cellora");
}

void TerminalHost::Stop()
{
    // Said before the screen opened; said again now that it is gone.
    if (screen_.IsOpen() && !power_.NoBatteryNote().empty())
        toldLater_.insert(0, "cellora: " + power_.NoBatteryNote() + "\n");
    screen_.Close();
    registry_.Close();
    if (!toldLater_.empty()) {
        fputs(toldLater_.c_str(), stderr);
        toldLater_.clear();
    }
}

int TerminalHost::ExitStatus(int programStatus) const
{
    return log_.Error() ? 1 : programStatus;
}

void TerminalHost::Tell(const std::string &line)
{
    if (screen_.IsOpen())
        toldLater_ += line + "\n";
    else
        fprintf(stderr, "%s\n", line.c_str());
}

bool TerminalHost::OpenScreen()
{
    if (screen_.IsOpen())
        return true;
    if (!wantScreen_ || screenFailed_)
        return false;
    if (!screen_.Open()) {
        const char *term = getenv("TERM");
        fprintf(stderr, "cellora: can't drive a terminal of type \"%s\"; writing the reports as text instead\n",
                term ? term : "");
        screenFailed_ = true;
        readKeys_ = false;
        return false;
    }
    redrawWhole_ = true;
    return true;
}

uint64_t TerminalHost::NowMs()
{
    return MonotonicMs();
}

void TerminalHost::Wait(uint64_t deadlineMs)
{
    WaitUntil(std::min(deadlineMs, screen_.FlashEndsAt()));
}

void TerminalHost::Poll()
{
    WaitUntil(0);
}

void TerminalHost::WaitUntil(uint64_t deadlineMs)
{
    pollfd fds[4];
    nfds_t count = 0;
    auto add = [&](int fd, short events) {
        if (fd < 0)
            return -1;
        fds[count] = pollfd{fd, events, 0};
        return int(count++);
    };
    int sigIndex = add(signalFd_, POLLIN);
    int keyIndex = readKeys_ && screen_.IsOpen() ? add(STDIN_FILENO, POLLIN) : -1;
    // Nothing to send: only the error that a closed reader raises.
    int outIndex = screen_.IsOpen() ? -1 : add(log_.WatchFd(), 0);
    int registryIndex = add(registry_.Fd(), POLLIN);

    timespec timeout{};
    timespec *timeoutp = nullptr;
    if (deadlineMs != UINT64_MAX) {
        uint64_t now = NowMs();
        uint64_t ms = deadlineMs > now ? deadlineMs - now : 0;
        timeout.tv_sec = time_t(ms / 1000);
        timeout.tv_nsec = long(ms % 1000) * 1000000;
        timeoutp = &timeout;
    }
    int ready = ppoll(fds, count, timeoutp, nullptr);
    if (screen_.FlashEndsAt() <= NowMs())
        screen_.EndFlash();
    if (ready <= 0)
        return;

    if (sigIndex >= 0 && (fds[sigIndex].revents & POLLIN))
        ReadSignals();
    if (keyIndex >= 0 && fds[keyIndex].revents) {
        if (fds[keyIndex].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // The terminal has gone: nothing more will be typed or seen.
            readKeys_ = false;
            AskToClose();
        } else if (screen_.IsOpen()) {
            ReadKeys(screen_);
        }
    }
    if (outIndex >= 0 && fds[outIndex].revents) {
        log_.ReaderGone();
        AskToClose();
    }
    if (registryIndex >= 0 && (fds[registryIndex].revents & POLLIN)) {
        registry_.Serve([this](HWND local) {
            BringToFront(local);
            return DisplayDescription();
        });
    }
    // A resize that left the window as it was is drawn here: the core
    // presents only frames that changed.
    if (redrawWhole_)
        Show();
}

void TerminalHost::ReadSignals()
{
    signalfd_siginfo info;
    bool resize = false;
    while (read(signalFd_, &info, sizeof info) == ssize_t(sizeof info)) {
        switch (info.ssi_signo) {
        case SIGWINCH:
            resize = true;
            break;
        case SIGHUP:
            // The terminal hung up: its input can only report the hang-up.
            readKeys_ = false;
            AskToClose();
            break;
        default:
            AskToClose();
            break;
        }
    }
    if (resize)
        Resize();
}

bool TerminalHost::TerminalSize(int &cols, int &rows) const
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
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

void TerminalHost::BringToFront(HWND hwnd)
{
    // Bit 0: with the window the user last used over it, a message box say.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hwnd) | 1));
}

void TerminalHost::ReadPower(SYSTEM_POWER_STATUS_EX &status)
{
    bool first = !powerRead_;
    powerRead_ = true;
    power_.Read(status);
    if (first && !power_.NoBatteryNote().empty())
        Tell("cellora: " + power_.NoBatteryNote());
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

void TerminalHost::Show()
{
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
        return;
    }
    flash_ = false;
    redrawWhole_ = false;
    if (log_.Gone())
        return;
    if (!log_.Update(frame_)) {
        // The reader has gone (quietly), or the output failed.
        if (int error = log_.Error())
            fprintf(stderr, "cellora: can't write the report: %s\n", strerror(error));
        AskToClose();
    }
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

HWND TerminalHost::FindForeignWindow(LPCWSTR className, LPCWSTR title)
{
    return registry_.Find(className, title);
}

BOOL TerminalHost::RaiseForeignWindow(HWND hwnd)
{
    std::string told;
    if (!registry_.Raise(hwnd, told))
        return FALSE;
    // The user of this copy would otherwise see it end without a word.
    Tell(told);
    return TRUE;
}

std::string TerminalHost::DisplayDescription()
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

void TerminalHost::TopLevelCreated(HWND hwnd)
{
    registry_.Created(hwnd);
}

void TerminalHost::TopLevelDestroyed(HWND hwnd)
{
    registry_.Destroyed(hwnd);
}

} // namespace platform::terminal
