/*
 * Gives a host program its signals, its single running copy, its messages on standard error and
 * its power reading, around one set of watched descriptors. TakeSignals and OpenSingleCopy hang
 * their descriptors on the watches, whose handlers then read signals or serve other copies. Lines
 * that cannot be said at once gather in toldLater_ until Close, which the destructor also calls.
 */
#include "desktop/desktop.h"

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <utility>

#include "seam/copies.h"
#include "seam/input.h"
#include "desktop/signals.h"

namespace platform {

namespace {

bool IsEnding(int signo)
{
    return signo == SIGINT || signo == SIGTERM || signo == SIGHUP || signo == SIGQUIT;
}

} // namespace

bool TakesOutputNow(int fd)
{
    pollfd out{fd, POLLOUT, 0};
    // The result must be POLLOUT alone: a pipe whose reader has gone reports POLLERR, and that
    // counts as not taking output.
    return poll(&out, 1, 0) == 1 && (out.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == POLLOUT;
}

Desktop::Desktop(const char *program) : singleCopy(program), program_(program) {}

Desktop::~Desktop()
{
    Close();
    if (signalFd_ >= 0)
        close(signalFd_);
}

void Desktop::TakeSignals(std::initializer_list<int> signals, std::function<bool(int)> onSignal)
{
    onSignal_ = std::move(onSignal);
    signalFd_ = OpenSignalFd(program_, signals);
    watches_.Add(signalFd_, POLLIN, [this](short) { ReadSignals(); });
    if (signalFd_ < 0)
        return;
    // Those that end the program end it even while the loop is held.
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : signals)
        if (IsEnding(s))
            sigaddset(&ending, s);
    GuardEnding(program_, ending);
}

void Desktop::ReadSignals()
{
    signalfd_siginfo info;
    while (read(signalFd_, &info, sizeof info) == ssize_t(sizeof info)) {
        int signo = int(info.ssi_signo);
        if (onSignal_ && onSignal_(signo))
            continue;
        if (IsEnding(signo)) {
            // Reading took the signal off the queue, where the guard's poll may have missed it, so
            // the guard is woken here to start its grace period.
            EndingBegan();
            AskToClose();
        }
    }
}

void Desktop::OpenSingleCopy(std::function<std::string()> where)
{
    singleCopy.tell = [this](const std::string &line) { Tell(line); };
    singleCopy.Open([where = std::move(where)](HWND local, std::string &shown) {
        if (!IsWindow(local))
            return false;
        SetForegroundWindow(WithOwnedWindows(local));
        shown = where ? where() : std::string();
        return true;
    });
    singleCopyOpen_ = true;
    SetOtherCopies(&singleCopy);
    watches_.Add(singleCopy.Fd(), POLLIN, [this](short) { singleCopy.Serve(); });
}

void Desktop::Close()
{
    if (!toldLater_.empty() && TakesOutputNow(STDERR_FILENO))
        fputs(toldLater_.c_str(), stderr);
    toldLater_.clear();
    if (!singleCopyOpen_)
        return;
    // Cleared at once, so the destructor's call after an explicit Close does not close the copy
    // again.
    singleCopyOpen_ = false;
    watches_.Remove(singleCopy.Fd());
    // Window code must stop reaching singleCopy before it closes.
    SetOtherCopies(nullptr);
    singleCopy.Close();
}

void Desktop::Tell(const std::string &line)
{
    // Once one line is held, later ones are held behind it until Close, which keeps them in order.
    if (toldLater_.empty() && !(holdTold && holdTold()) && TakesOutputNow(STDERR_FILENO))
        fprintf(stderr, "%s\n", line.c_str());
    else
        toldLater_ += line + "\n";
}

void Desktop::TellAgainFirst(const std::string &line)
{
    toldLater_.insert(0, line + "\n");
}

void Desktop::ReadPower(SYSTEM_POWER_STATUS_EX &status)
{
    bool first = !powerRead_;
    powerRead_ = true;
    power_.Read(status);
    // Said once: each later reading would say the same.
    if (first && !power_.NoBatteryNote().empty())
        Tell(std::string(program_) + ": " + power_.NoBatteryNote());
}

} // namespace platform
