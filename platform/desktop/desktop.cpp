#include "desktop/desktop.h"

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <utility>

#include "coredll/input.h"
#include "signals/signals.h"

namespace platform {

namespace {

bool IsEnding(int signo)
{
    return signo == SIGINT || signo == SIGTERM || signo == SIGHUP || signo == SIGQUIT;
}

} // namespace

Desktop::Desktop(const char *program) : program_(program) {}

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
            EndingBegan();
            AskToClose();
        }
    }
}

void Desktop::OpenRegistry(std::function<std::string()> where)
{
    where_ = std::move(where);
    registry_.Open(program_);
    registryOpen_ = true;
    SetOtherCopies(this);
    watches_.Add(registry_.Fd(), POLLIN, [this](short) {
        registry_.Serve([this](HWND local, const std::string &activation) {
            raisedWith_ = activation;
            SetForegroundWindow(WithOwnedWindows(local));
            return where_ ? where_() : std::string();
        });
    });
}

std::string Desktop::TakeActivation()
{
    return std::exchange(raisedWith_, std::string());
}

void Desktop::Close()
{
    if (!registryOpen_)
        return;
    registryOpen_ = false;
    watches_.Remove(registry_.Fd());
    SetOtherCopies(nullptr);
    registry_.Close();
}

void Desktop::Tell(const std::string &line)
{
    if (tell)
        tell(line);
    else
        fprintf(stderr, "%s\n", line.c_str());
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

HWND Desktop::Find(LPCWSTR className, LPCWSTR title)
{
    return registry_.Find(className, title);
}

BOOL Desktop::Raise(HWND foreign)
{
    std::string told;
    if (!registry_.Raise(foreign, told, activation))
        return FALSE;
    // The user of this copy would otherwise see it end without a word.
    Tell(told);
    return TRUE;
}

void Desktop::Created(HWND hwnd, LPCWSTR className, LPCWSTR title)
{
    registry_.Created(hwnd, className, title);
}

void Desktop::Destroyed(HWND hwnd)
{
    registry_.Destroyed(hwnd);
}

} // namespace platform
