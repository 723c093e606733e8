// Asking the copy that answers for a class: finding its window, raising it,
// and the tokens by which its windows are known here.
#include <cerrno>
#include <climits>
#include <csignal>

#include <poll.h>
#include <unistd.h>

#include "text/clock.h"
#include "text/fold.h"
#include "class_key.h"
#include "state.h"

namespace platform {

namespace {

constexpr int kPatienceMs = 2000; // how long an asker waits for a starting copy
constexpr int kRetryMs = 10;      // between asks while it starts
constexpr size_t kMaxRemotes = 64; // foreign handles remembered

constexpr int kTagShift = sizeof(uintptr_t) * CHAR_BIT - 16;
constexpr uintptr_t kTag = 0xCE11;

int RemainingMs(uint64_t deadline)
{
    uint64_t now = MonotonicMs();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

bool Alive(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace

bool IsForeignHandle(HWND hwnd)
{
    return (reinterpret_cast<uintptr_t>(hwnd) >> kTagShift) == kTag;
}

bool PeerUser(int fd, uid_t uid, pid_t *pid)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != uid)
        return false;
    if (pid)
        *pid = cred.pid;
    return true;
}

// A connected socket to the class's socket, or -1 with errno.
int SingleCopy::State::Connect(const std::string &key) const
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address = Address(key);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The process of ours that listens on the class's socket, or 0; -1 for a
// full backlog: someone listens, who is not known.
pid_t SingleCopy::State::Listener(const std::string &key) const
{
    int fd = Connect(key);
    pid_t pid = 0;
    if (fd >= 0) {
        if (!PeerUser(fd, uid, &pid))
            pid = 0;
        close(fd);
    } else if (errno == EAGAIN) {
        pid = -1;
    }
    return pid;
}

// answerer learns the process that took the connection, also when it said
// nothing.
SingleCopy::State::Asked SingleCopy::State::Ask(const std::string &key, const wire::Request &request,
                                                uint64_t deadline, pid_t expectPid, pid_t *answerer,
                                                wire::Reply &reply)
{
    int fd = Connect(key);
    if (fd < 0)
        return (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN) ? Asked::NoAnswerer : Asked::Failed;
    pid_t pid = 0;
    if (!PeerUser(fd, uid, &pid) || (expectPid && pid != expectPid)) {
        close(fd);
        return Asked::Failed;
    }
    if (answerer)
        *answerer = pid;
    std::string out = wire::Encode(request);
    size_t sent = 0;
    std::string in;
    wire::Parsed parsed = wire::Parsed::NeedMore;
    bool timedOut = false;
    while (parsed == wire::Parsed::NeedMore) {
        pollfd p{fd, static_cast<short>(sent < out.size() ? POLLOUT : POLLIN), 0};
        int ready = poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        if (sent < out.size()) {
            ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (n > 0)
                sent += static_cast<size_t>(n);
            continue;
        }
        char buffer[wire::kReplySize + wire::kMaxWhere];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n > 0) {
            in.append(buffer, static_cast<size_t>(n));
            parsed = wire::Decode(in, reply);
        }
    }
    close(fd);
    if (parsed == wire::Parsed::Complete)
        return Asked::Answered;
    return timedOut ? Asked::Silent : Asked::Failed;
}

HWND SingleCopy::State::Remember(const std::string &key, uint64_t handle, pid_t pid, bool silent)
{
    uintptr_t token = (kTag << kTagShift) | ((nextToken++ << 2) & ((uintptr_t(1) << kTagShift) - 1));
    if (remotes.size() >= kMaxRemotes)
        remotes.pop_front();
    remotes.push_back(Remote{token, key, handle, pid, silent});
    return reinterpret_cast<HWND>(token);
}

HWND SingleCopy::State::FindForeign(std::u16string_view className, bool hasClass, std::u16string_view title,
                                    bool hasTitle)
{
    if (!opened)
        return nullptr;
    wire::Request request;
    request.op = wire::Op::Find;
    request.hasClass = hasClass;
    request.hasTitle = hasTitle;
    request.className = className;
    request.title = title;
    if (request.className.size() > wire::kMaxText || request.title.size() > wire::kMaxText)
        return nullptr;
    if (!hasClass)
        return nullptr; // another process's windows are found by their class

    std::string key = ClassKey(FoldCase(request.className));
    uint64_t deadline = MonotonicMs() + kPatienceMs;
    for (;;) {
        if (owned.count(key))
            return nullptr; // we answer for this class ourselves
        pid_t holder = 0;
        Own own = TryOwn(key, holder);
        if (own == Own::Taken || own == Own::Failed)
            return nullptr; // nobody else runs: from now on we are the one
        wire::Reply reply;
        pid_t pid = 0;
        if (Ask(key, request, deadline, 0, &pid, reply) == Asked::Answered) {
            if (reply.status == wire::Status::Found)
                return Remember(key, reply.handle, pid, false);
            if (reply.status != wire::Status::Pending)
                return nullptr;
        }
        if (RemainingMs(deadline) == 0) {
            // It holds the class and lives, but has not answered: found all
            // the same, so that no second copy runs beside it.
            pid_t running = pid ? pid : holder;
            if (running && !Alive(running)) {
                // It ended meanwhile: the class may be ours now.
                own = TryOwn(key, running);
                if (own == Own::Taken || own == Own::Failed)
                    return nullptr;
            }
            return Remember(key, 0, Alive(running) ? running : 0, true);
        }
        poll(nullptr, 0, kRetryMs);
    }
}

// False when the copy behind foreign is gone or refused; raised learns which
// process it was (also then) and where it shows.
bool SingleCopy::State::RaiseForeign(HWND foreign, Raised &raised, const std::string &activation)
{
    uintptr_t token = reinterpret_cast<uintptr_t>(WithoutOwnedFlag(foreign));
    if (!opened || !IsForeignHandle(reinterpret_cast<HWND>(token)))
        return false;
    for (const Remote &remote : remotes) {
        if (remote.token != token)
            continue;
        raised.pid = remote.pid;
        Asked asked = Asked::Silent;
        wire::Reply reply;
        if (!remote.silent) {
            wire::Request request;
            request.op = wire::Op::Raise;
            request.handle = remote.handle;
            request.activation = activation;
            asked = Ask(remote.key, request, MonotonicMs() + kPatienceMs, remote.pid, nullptr, reply);
        }
        if (asked == Asked::Answered) {
            if (reply.status != wire::Status::Raised)
                return false;
            raised.where = std::move(reply.where);
            return true;
        }
        // There but not answering, as a hung window still is; or gone.
        if (asked != Asked::Silent || (remote.pid && !Alive(remote.pid)))
            return false;
        raised.answered = false;
        return true;
    }
    return false;
}

} // namespace platform
