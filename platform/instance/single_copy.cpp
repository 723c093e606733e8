// Opening the private folder, the calls of the core, and what this copy's
// user is told of them.
#include "instance/single_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "text/printable.h"
#include "text/utf.h"
#include "private_dir.h"
#include "state.h"

namespace platform {

namespace {

std::u16string_view View(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// " (process P)", or nothing when P is not known.  The messages are built by
// appending: GCC 12 at -O3 takes a literal + std::string for an overlapping
// copy and warns.
std::string ProcessNote(pid_t pid)
{
    std::string note;
    if (pid > 0)
        note.append(" (process ").append(std::to_string(pid)).append(")");
    return note;
}

} // namespace

SingleCopy::State::~State()
{
    for (Conn &c : parked)
        close(c.fd);
    while (!owned.empty())
        Release(owned.begin()->first);
    for (int fd : {epollFd, spareFd, timerFd})
        if (fd >= 0)
            close(fd);
    if (dirFd >= 0)
        close(dirFd);
}

SingleCopy::SingleCopy(const char *program) : s_(std::make_unique<State>())
{
    s_->program = program;
}

SingleCopy::~SingleCopy() = default;

bool SingleCopy::Open(RaiseHandler onRaise)
{
    State &s = *s_;
    if (s.tried)
        return s.opened;
    s.tried = true;
    s.onRaise = std::move(onRaise);
    s.uid = geteuid();
    std::string path = PrivateDirPath();
    s.dirFd = OpenPrivateDir(path, s.error);
    if (s.dirFd >= 0 && path.size() + sizeof "/w-0123456789abcdef.sock" > sizeof(sockaddr_un::sun_path) &&
        faccessat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(s.dirFd)).c_str(), X_OK, 0) != 0)
        s.error = path + ": path too long for a socket, and /proc is not there to shorten it";
    else if (s.dirFd >= 0 && (s.epollFd = epoll_create1(EPOLL_CLOEXEC)) < 0)
        s.error = std::string("cannot watch for other copies: ") + std::strerror(errno);
    if (s.epollFd < 0) {
        if (s.dirFd >= 0)
            close(s.dirFd);
        s.dirFd = -1;
        Tell(s.program + ": " + s.error + "; not checking for another copy");
        return false;
    }
    // Both are only needed once descriptors run out, when they can no longer
    // be had.
    s.RestoreSpare();
    s.timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event timer{};
    timer.events = EPOLLIN;
    timer.data.u64 = kTimerId;
    if (s.timerFd >= 0 && epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.timerFd, &timer) != 0) {
        close(s.timerFd);
        s.timerFd = -1;
    }
    s.dir = path;
    s.opened = true;
    return true;
}

const std::string &SingleCopy::Error() const { return s_->error; }
const std::string &SingleCopy::Directory() const { return s_->dir; }
int SingleCopy::Fd() const { return s_->epollFd; }
int SingleCopy::Serve() { return s_->Serve(); }

std::string SingleCopy::TakeActivation()
{
    return std::exchange(s_->raisedWith, std::string());
}

void SingleCopy::Close()
{
    std::string program = std::move(s_->program);
    s_ = std::make_unique<State>();
    s_->program = std::move(program);
    s_->tried = true;
}

HWND SingleCopy::Find(LPCWSTR className, LPCWSTR title)
{
    HWND found = s_->FindForeign(View(className), className != nullptr, View(title), title != nullptr);
    TellNotice();
    if (found && title)
        s_->foundTitles[found] = title;
    return found;
}

BOOL SingleCopy::Raise(HWND foreign)
{
    State::Raised raised;
    const std::string &program = s_->program;
    if (!s_->RaiseForeign(foreign, raised, activation)) {
        if (raised.pid <= 0)
            return FALSE; // no copy of ours was ever behind that handle
        // The launch that found it ends all the same: its user must know
        // that nothing was brought forward.
        std::string line = program;
        line.append(": the running copy").append(ProcessNote(raised.pid));
        line.append(" closed before it could be brought to the front; start ").append(program).append(" again");
        Tell(line);
        return FALSE;
    }
    // The user of this copy would otherwise see it end without a word.
    std::string told = program;
    if (!raised.answered) {
        // Found all the same, as a hung window is: a second copy would run
        // beside it.
        told.append(": the running copy").append(ProcessNote(raised.pid));
        told.append(" does not answer; not starting another");
        Tell(told);
        return TRUE;
    }
    auto title = s_->foundTitles.find(WithoutOwnedFlag(foreign));
    told.append(": ").append(title != s_->foundTitles.end() ? Printable(ToUtf8(title->second)) : "another copy");
    told.append(" is already running");
    if (!raised.where.empty())
        told.append(" ").append(Printable(raised.where));
    told.append(ProcessNote(raised.pid));
    // A window's desktop may let it come forward only with the launch's
    // token: without one, what was done is the asking.
    if (activation.empty() && raised.where.rfind("in a window", 0) == 0)
        told.append("; asked it to come to the front (the desktop may show it as ready instead)");
    else
        told.append("; brought it to the front");
    Tell(told);
    return TRUE;
}

void SingleCopy::Created(HWND hwnd, LPCWSTR className, LPCWSTR title)
{
    if (!s_->opened || !hwnd || !className)
        return;
    s_->Publish(hwnd, View(className), View(title));
    TellNotice();
}

void SingleCopy::Destroyed(HWND hwnd)
{
    s_->Withdraw(hwnd);
}

void SingleCopy::TellNotice()
{
    std::string notice = std::exchange(s_->notice, std::string());
    if (!notice.empty())
        Tell(s_->program + ": " + notice);
}

void SingleCopy::Tell(const std::string &line)
{
    if (tell)
        tell(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace platform
