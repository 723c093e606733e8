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
#include <map>
#include <string>
#include <vector>

#include "battery/sysfs_power.h"
#include "coredll/input.h"
#include "coredll/printable.h"
#include "coredll/utf.h"
#include "instance/instance.h"
#include "coredll/window.h"
#include "terminal/keys.h"

namespace platform::terminal {

namespace {

// What the program is shown in: the foreground window, or when nothing is
// active the newest window on screen.
HWND FrontWindow()
{
    Window *w = ForegroundWindow();
    return w ? w->handle : nullptr;
}

sigset_t HandledSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGWINCH);
    return set;
}

// The smallest screen the window layout can be given: a title row, one row
// of client area, the soft-key bar; a text column and the scroll bar.
constexpr int kMinRows = 3;
constexpr int kMinCols = 2;

} // namespace

// The single-copy registry, kept out of the header.
struct TerminalHost::Registry {
    InstanceRegistry registry;
    std::map<HWND, std::u16string> foundTitles; // of other copies' windows
};

TerminalHost::TerminalHost() : log_(STDOUT_FILENO) {}

TerminalHost::~TerminalHost()
{
    Stop();
    if (signalFd_ >= 0)
        close(signalFd_);
}

void TerminalHost::Start()
{
    // A reader that goes away shows up as a failed write, not a killed
    // process.
    signal(SIGPIPE, SIG_IGN);

    // The signals are read from a descriptor in Wait, so they end the
    // program through its own close path and wake it only when sent.
    sigset_t set = HandledSignals();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) == 0) {
        signalFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (signalFd_ < 0) {
            perror("cellora: signalfd");
            sigprocmask(SIG_UNBLOCK, &set, nullptr);
        }
    }

    wantScreen_ = isatty(STDOUT_FILENO) == 1;
    readKeys_ = wantScreen_ && isatty(STDIN_FILENO) == 1;
    // Characters in and out of the terminal, and the cells each takes,
    // follow the user's locale; taken up before any text is laid out, and
    // only for a screen, so that a log run doesn't pay for loading it.
    if (wantScreen_)
        setlocale(LC_ALL, "");

    registry_ = std::make_unique<Registry>();
    if (!registry_->registry.Open())
        fprintf(stderr, "cellora: %s; not checking for another copy\n", registry_->registry.Error().c_str());
}

void TerminalHost::Stop()
{
    screen_.Close();
    registry_.reset();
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
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

void TerminalHost::Wait(uint64_t deadlineMs)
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
    int registryIndex = registry_ ? add(registry_->registry.Fd(), POLLIN) : -1;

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
        registry_->registry.Serve([this](HWND local, std::string &where) {
            if (!FromHandle(local))
                return false;
            BringToFront(local);
            where = DisplayDescription();
            return true;
        });
    }
    // What changed without a message (a resize, a raise) is shown now: the
    // core calls Idle only after it has handled a message.
    if (redrawWhole_ || flash_)
        Present();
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
    ScreenSize(cols, rows);
    // Top-level windows fill the screen; what they hold keeps its size.
    std::vector<HWND> tops;
    for (Window *w : TopLevelWindows()) {
        if (!w->owner && !w->destroying)
            tops.push_back(w->handle);
    }
    for (HWND top : tops)
        MoveWindow(top, 0, 0, cols, rows, TRUE);
    redrawWhole_ = true;
}

void TerminalHost::AskToClose()
{
    if (!RequestClose())
        PostQuitMessage(0); // no window left to ask: end the loop itself
}

void TerminalHost::BringToFront(HWND hwnd)
{
    // Bit 0: with the window the user last used over it, a message box say.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hwnd) | 1));
    flash_ = true;
    redrawWhole_ = true;
}

void TerminalHost::ReadPower(SYSTEM_POWER_STATUS_EX &status)
{
    power_.Read(status);
}

void TerminalHost::Idle()
{
    Present();
}

void TerminalHost::Present()
{
    if (OpenScreen()) {
        unsigned long change = ChangeCount();
        if (!drawn_ || change != drawnChange_ || redrawWhole_) {
            screen_.Draw(FrontWindow(), redrawWhole_);
            drawn_ = true;
            drawnChange_ = change;
            redrawWhole_ = false;
        }
        if (flash_) {
            screen_.Flash();
            flash_ = false;
        }
        return;
    }
    flash_ = false;
    redrawWhole_ = false;
    if (log_.Gone())
        return;
    if (!log_.Update(FrontWindow())) {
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
    if (!registry_)
        return nullptr;
    HWND found = registry_->registry.Find(className, title);
    if (found && title)
        registry_->foundTitles[found] = title;
    return found;
}

BOOL TerminalHost::RaiseForeignWindow(HWND hwnd)
{
    RaisedCopy raised;
    if (!registry_ || !IsForeignHandle(hwnd) || !registry_->registry.Raise(hwnd, &raised))
        return FALSE;
    // The user of this copy would otherwise see it end without a word.
    auto title = registry_->foundTitles.find(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hwnd) & ~UINT_PTR(1)));
    std::string who = title != registry_->foundTitles.end() ? Printable(ToUtf8(title->second)) : "another copy";
    std::string line = "cellora: " + who + " is already running";
    if (!raised.where.empty())
        line += " " + Printable(raised.where);
    Tell(line + " (process " + std::to_string(raised.pid) + "); brought it to the front");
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
    Window *w = FromHandle(hwnd);
    if (!registry_ || !w || !w->cls)
        return;
    registry_->registry.Publish(hwnd, w->cls->name.c_str(), w->text.c_str());
}

void TerminalHost::TopLevelDestroyed(HWND hwnd)
{
    if (!registry_)
        return;
    registry_->registry.Withdraw(hwnd);
}

void TerminalHost::Raised(HWND hwnd)
{
    (void)hwnd;
    redrawWhole_ = true;
}

} // namespace platform::terminal
