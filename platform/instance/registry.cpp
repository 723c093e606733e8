#include "instance/instance.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "coredll/clock.h"
#include "coredll/fold.h"
#include "instance/class_key.h"
#include "instance/private_dir.h"
#include "instance/wire.h"

namespace platform {

namespace {

constexpr int kPatienceMs = 2000;       // how long an asker waits for a starting copy
constexpr int kRetryMs = 10;            // between asks while it starts
constexpr uint64_t kConnPatienceMs = 1000; // a silent peer is kept this long
constexpr int kServeBudget = 16;        // connections handled per Serve
constexpr size_t kMaxParked = 16;       // incomplete connections kept at once
constexpr size_t kMaxRemotes = 64;      // foreign handles remembered
constexpr int kBacklog = 32;
constexpr int kUnwatchedMs = 100;       // out of descriptors with no spare
constexpr uint64_t kTimerId = 0;        // epoll tag of that moment's end

constexpr int kTagShift = sizeof(uintptr_t) * CHAR_BIT - 16;
constexpr uintptr_t kTag = 0xCE11;

int RemainingMs(uint64_t deadline)
{
    uint64_t now = MonotonicMs();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

std::u16string_view View(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

bool Alive(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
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

} // namespace

bool IsForeignHandle(HWND hwnd)
{
    return (reinterpret_cast<uintptr_t>(hwnd) >> kTagShift) == kTag;
}

struct InstanceRegistry::State {
    std::string activation;   // the asker's token, while a raise is answered
    struct Owned {            // a class this process answers for
        int lockFd = -1;
        int listenFd = -1;
        uint64_t id = 0;      // its epoll tag
        bool everPublished = false;
    };
    struct Published {
        HWND local;
        std::u32string className; // folded
        std::u32string title;     // folded
        std::string key;
    };
    struct Conn {
        uint64_t id = 0;      // its epoll tag once parked
        int fd = -1;
        std::string key;      // the class whose socket it came in on
        std::string bytes;
        uint64_t since = 0;
        bool inEpoll = false;
    };
    struct Remote {
        uintptr_t token;
        std::string key;
        uint64_t handle;
        pid_t pid;
        bool silent;          // found running but not answering
    };
    enum class Asked {
        NoAnswerer, // no socket, a stale one, or a full backlog
        Answered,
        Silent,     // a live copy took the connection but said nothing in time
        Failed
    };
    enum class Own {
        Taken,    // this process answers for the class from now on
        Busy,     // another live process holds its lock
        Occupied, // a live copy listens although the lock was free
        Failed
    };

    bool tried = false;
    bool opened = false;
    std::string error;
    std::string dir;
    int dirFd = -1;
    int epollFd = -1;
    int spareFd = -1;         // given up to accept when out of descriptors
    int timerFd = -1;         // ends a moment with the sockets unwatched
    bool unwatched = false;
    uid_t uid = 0;
    uint64_t nextId = 1;
    uintptr_t nextToken = 1;
    std::map<std::string, Owned> owned;
    std::vector<Published> published;
    std::list<Conn> parked;   // oldest first
    std::deque<Remote> remotes;
    std::string notice;       // for TakeNotice

    ~State()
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

    std::string Name(const std::string &key, const char *suffix) const { return "w-" + key + suffix; }

    sockaddr_un Address(const std::string &key) const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string name = Name(key, ".sock");
        std::string path = dir + "/" + name;
        if (path.size() >= sizeof address.sun_path) // a long folder: through the descriptor checked
            path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1); // short enough either way
        return address;
    }

    // A connected socket to the class's socket, or -1 with errno.
    int Connect(const std::string &key) const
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

    // The process of ours that listens on the class's socket, or 0.
    pid_t Listener(const std::string &key) const
    {
        int fd = Connect(key);
        pid_t pid = 0;
        if (fd >= 0) {
            if (!PeerUser(fd, uid, &pid))
                pid = 0;
            close(fd);
        } else if (errno == EAGAIN) {
            pid = -1; // a full backlog: someone listens, who is not known
        }
        return pid;
    }

    // The process id a holder wrote into its lock file, or 0.
    static pid_t LockHolder(int lockFd)
    {
        char text[16] = {};
        ssize_t n = pread(lockFd, text, sizeof text - 1, 0);
        long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
    }

    // Takes the class's lock and starts answering on its socket.  holder
    // learns the process that answers instead, when known.
    Own TryOwn(const std::string &key, pid_t &holder)
    {
        holder = 0;
        int lockFd = openat(dirFd, Name(key, ".lock").c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd < 0)
            return Own::Failed;
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            bool busy = errno == EWOULDBLOCK;
            if (busy)
                holder = LockHolder(lockFd);
            close(lockFd);
            return busy ? Own::Busy : Own::Failed;
        }
        // A copy that still listens holds a lock file that was replaced:
        // it is the running copy, not us.
        if (pid_t listener = Listener(key)) {
            holder = listener > 0 ? listener : 0;
            close(lockFd);
            return Own::Occupied;
        }
        // Later launches name us by it; without it they still find us.
        std::string pid = std::to_string(getpid()) + "\n";
        [[maybe_unused]] bool named =
            ftruncate(lockFd, 0) == 0 && pwrite(lockFd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
        // Whatever socket is there belongs to a holder that is gone.
        unlinkat(dirFd, Name(key, ".sock").c_str(), 0);
        int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address = Address(key);
        uint64_t id = nextId++;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(listenFd, kBacklog) != 0 || epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &event) != 0) {
            // Still the one copy: the lock says so to later launches, which
            // then find one that does not answer rather than run beside it.
            std::string why = std::strerror(errno);
            notice = "can't answer other copies at " + dir + "/" + Name(key, ".sock") + ": " + why +
                     "; they will find this copy but can't bring it forward";
            if (listenFd >= 0)
                close(listenFd);
            listenFd = -1;
        }
        owned[key] = Owned{lockFd, listenFd, id, false};
        return Own::Taken;
    }

    void Release(std::string key) // by value: it may name the entry it erases
    {
        auto it = owned.find(key);
        if (it == owned.end())
            return;
        if (it->second.listenFd >= 0) {
            close(it->second.listenFd);
            // Only while we still hold the lock is the socket surely ours.
            unlinkat(dirFd, Name(key, ".sock").c_str(), 0);
        }
        close(it->second.lockFd);
        owned.erase(it);
        for (auto c = parked.begin(); c != parked.end();) {
            if (c->key == key) {
                close(c->fd);
                c = parked.erase(c);
            } else {
                ++c;
            }
        }
    }

    void ReleaseIfIdle(const std::string &key)
    {
        auto it = owned.find(key);
        if (it == owned.end() || !it->second.everPublished)
            return;
        for (const Published &p : published)
            if (p.key == key)
                return;
        Release(key);
    }

    // answerer learns the process that took the connection, also when it
    // said nothing.
    Asked Ask(const std::string &key, const wire::Request &request, uint64_t deadline,
              pid_t expectPid, pid_t *answerer, wire::Reply &reply)
    {
        int fd = Connect(key);
        if (fd < 0)
            return (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN) ? Asked::NoAnswerer
                                                                                 : Asked::Failed;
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

    HWND Remember(const std::string &key, uint64_t handle, pid_t pid, bool silent)
    {
        uintptr_t token = (kTag << kTagShift) | ((nextToken++ << 2) & ((uintptr_t(1) << kTagShift) - 1));
        if (remotes.size() >= kMaxRemotes)
            remotes.pop_front();
        remotes.push_back(Remote{token, key, handle, pid, silent});
        return reinterpret_cast<HWND>(token);
    }

    // One step for a peer; true once it is done with (answered or dropped).
    bool Progress(Conn &c, const RaiseHandler &onRaise)
    {
        for (;;) {
            char buffer[wire::kMaxRequest + 1];
            size_t room = wire::kMaxRequest + 1 - c.bytes.size();
            ssize_t n = recv(c.fd, buffer, room, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0)
                c.bytes.append(buffer, static_cast<size_t>(n));
            wire::Request request;
            wire::Parsed parsed = wire::Decode(c.bytes, request);
            if (parsed == wire::Parsed::Bad)
                return true;
            if (parsed == wire::Parsed::Complete) {
                std::string out = wire::Encode(Answer(request, c.key, onRaise));
                send(c.fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                return true;
            }
            if (n == 0 || (n < 0 && errno != EAGAIN))
                return true;
            if (n < 0)
                return false;
        }
    }

    wire::Reply Answer(const wire::Request &request, const std::string &key,
                       const RaiseHandler &onRaise)
    {
        wire::Reply reply;
        if (request.op == wire::Op::Raise) {
            reply.status = wire::Status::Refused;
            for (const Published &p : published) {
                if (p.key == key && reinterpret_cast<uintptr_t>(p.local) == request.handle) {
                    HWND local = p.local; // the handler may change the list
                    std::string where;
                    activation = request.activation;
                    bool raisedHere = onRaise && onRaise(local, where);
                    activation.clear();
                    if (raisedHere) {
                        reply.status = wire::Status::Raised;
                        reply.where = std::move(where);
                    }
                    break;
                }
            }
            return reply;
        }
        std::u32string className = FoldCase(request.className);
        std::u32string title = FoldCase(request.title);
        for (const Published &p : published) {
            if (p.key == key && (!request.hasClass || p.className == className) &&
                (!request.hasTitle || p.title == title)) {
                reply.status = wire::Status::Found;
                reply.handle = reinterpret_cast<uintptr_t>(p.local);
                return reply;
            }
        }
        auto it = owned.find(key);
        if (request.hasClass && it != owned.end() && !it->second.everPublished &&
            ClassKey(className) == key)
            reply.status = wire::Status::Pending; // still starting: ask again
        return reply;
    }

    void Park(Conn &&c)
    {
        if (!c.inEpoll) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = c.id;
            if (epoll_ctl(epollFd, EPOLL_CTL_ADD, c.fd, &event) != 0) {
                close(c.fd);
                return;
            }
            c.inEpoll = true;
        }
        if (parked.size() >= kMaxParked) {
            close(parked.front().fd);
            parked.pop_front();
        }
        parked.push_back(std::move(c));
    }

    // Out of descriptors: the spare one is given up for the waiting peer,
    // which is then answered and let go at once (RestoreSpare).  Without a
    // spare the sockets go unwatched for a moment, so that a peer nobody
    // can take does not wake the loop again and again.
    int AcceptWithSpare(int listenFd)
    {
        if (spareFd >= 0) {
            close(spareFd);
            spareFd = -1;
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            int err = errno;
            if (fd >= 0)
                return fd;
            RestoreSpare();
            if (err == EAGAIN)
                return -1; // nobody waits after all
        }
        // With no timer either (both were out of reach at Open) they stay
        // unwatched until the next Serve: deaf rather than spinning.
        itimerspec moment{};
        moment.it_value.tv_nsec = kUnwatchedMs * 1000000L;
        if (timerFd >= 0)
            timerfd_settime(timerFd, 0, &moment, nullptr);
        Watch(0);
        unwatched = true;
        return -1;
    }

    void RestoreSpare()
    {
        if (spareFd < 0)
            spareFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    }

    // Every socket we listen on, watched for peers or not.
    void Watch(uint32_t events)
    {
        for (auto &[key, o] : owned) {
            if (o.listenFd < 0)
                continue;
            epoll_event event{};
            event.events = events;
            event.data.u64 = o.id;
            epoll_ctl(epollFd, EPOLL_CTL_MOD, o.listenFd, &event);
        }
    }
};

InstanceRegistry::InstanceRegistry() : s_(std::make_unique<State>()) {}
InstanceRegistry::~InstanceRegistry() = default;

bool InstanceRegistry::Open()
{
    if (s_->tried)
        return s_->opened;
    s_->tried = true;
    s_->uid = geteuid();
    std::string path = PrivateDirPath();
    s_->dirFd = OpenPrivateDir(path, s_->error);
    if (s_->dirFd < 0)
        return false;
    if (path.size() + sizeof "/w-0123456789abcdef.sock" > sizeof(sockaddr_un::sun_path) &&
        faccessat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(s_->dirFd)).c_str(), X_OK, 0) != 0) {
        s_->error = path + ": path too long for a socket, and /proc is not there to shorten it";
        close(s_->dirFd);
        s_->dirFd = -1;
        return false;
    }
    s_->epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (s_->epollFd < 0) {
        s_->error = std::string("cannot watch for other copies: ") + std::strerror(errno);
        close(s_->dirFd);
        s_->dirFd = -1;
        return false;
    }
    // Both are only needed once descriptors run out, when they can no
    // longer be had.
    s_->RestoreSpare();
    s_->timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event timer{};
    timer.events = EPOLLIN;
    timer.data.u64 = kTimerId;
    if (s_->timerFd >= 0 && epoll_ctl(s_->epollFd, EPOLL_CTL_ADD, s_->timerFd, &timer) != 0) {
        close(s_->timerFd);
        s_->timerFd = -1;
    }
    s_->dir = path;
    s_->opened = true;
    return true;
}

const std::string &InstanceRegistry::Error() const { return s_->error; }
const std::string &InstanceRegistry::Directory() const { return s_->dir; }
int InstanceRegistry::Fd() const { return s_->epollFd; }

std::string InstanceRegistry::TakeNotice()
{
    std::string notice;
    notice.swap(s_->notice);
    return notice;
}

HWND InstanceRegistry::Find(LPCWSTR className, LPCWSTR title)
{
    if (!s_->opened)
        return nullptr;
    wire::Request request;
    request.op = wire::Op::Find;
    request.hasClass = className != nullptr;
    request.hasTitle = title != nullptr;
    request.className = View(className);
    request.title = View(title);
    if (request.className.size() > wire::kMaxText || request.title.size() > wire::kMaxText)
        return nullptr;
    if (!className)
        return nullptr; // another process's windows are found by their class

    std::string key = ClassKey(FoldCase(request.className));
    uint64_t deadline = MonotonicMs() + kPatienceMs;
    for (;;) {
        if (s_->owned.count(key))
            return nullptr; // we answer for this class ourselves
        pid_t holder = 0;
        State::Own own = s_->TryOwn(key, holder);
        if (own == State::Own::Taken || own == State::Own::Failed)
            return nullptr; // nobody else runs: from now on we are the one
        wire::Reply reply;
        pid_t pid = 0;
        if (s_->Ask(key, request, deadline, 0, &pid, reply) == State::Asked::Answered) {
            if (reply.status == wire::Status::Found)
                return s_->Remember(key, reply.handle, pid, false);
            if (reply.status != wire::Status::Pending)
                return nullptr;
        }
        if (RemainingMs(deadline) == 0) {
            // It holds the class and lives, but has not answered: found
            // all the same, so that no second copy runs beside it.
            pid_t running = pid ? pid : holder;
            if (running && !Alive(running)) {
                // It ended meanwhile: the class may be ours now.
                own = s_->TryOwn(key, running);
                if (own == State::Own::Taken || own == State::Own::Failed)
                    return nullptr;
            }
            return s_->Remember(key, 0, Alive(running) ? running : 0, true);
        }
        poll(nullptr, 0, kRetryMs);
    }
}

const std::string &InstanceRegistry::RaiseActivation() const
{
    return s_->activation;
}

bool InstanceRegistry::Raise(HWND foreign, RaisedCopy *raised, const std::string &activation)
{
    uintptr_t token = reinterpret_cast<uintptr_t>(foreign) & ~uintptr_t(1);
    if (!s_->opened || !IsForeignHandle(reinterpret_cast<HWND>(token)))
        return false;
    for (const State::Remote &remote : s_->remotes) {
        if (remote.token != token)
            continue;
        if (raised)
            raised->pid = remote.pid;
        State::Asked asked = State::Asked::Silent;
        wire::Reply reply;
        if (!remote.silent) {
            wire::Request request;
            request.op = wire::Op::Raise;
            request.handle = remote.handle;
            request.activation = activation;
            asked = s_->Ask(remote.key, request, MonotonicMs() + kPatienceMs, remote.pid, nullptr, reply);
        }
        if (asked == State::Asked::Answered) {
            if (reply.status != wire::Status::Raised)
                return false;
            if (raised)
                raised->where = std::move(reply.where);
            return true;
        }
        // There but not answering, as a hung window still is; or gone.
        if (asked != State::Asked::Silent || (remote.pid && !Alive(remote.pid)))
            return false;
        if (raised)
            raised->answered = false;
        return true;
    }
    return false;
}

void InstanceRegistry::Publish(HWND local, LPCWSTR className, LPCWSTR title)
{
    if (!s_->opened || !local)
        return;
    State::Published entry{local, FoldCase(View(className)), FoldCase(View(title)), {}};
    entry.key = ClassKey(entry.className);
    std::string oldKey;
    bool replaced = false;
    for (State::Published &p : s_->published) {
        if (p.local == local) {
            oldKey = p.key;
            p = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        s_->published.push_back(entry);
    if (!s_->owned.count(entry.key)) {
        pid_t holder = 0;
        s_->TryOwn(entry.key, holder); // held elsewhere: this window stays private
    }
    auto it = s_->owned.find(entry.key);
    if (it != s_->owned.end())
        it->second.everPublished = true;
    if (replaced && oldKey != entry.key)
        s_->ReleaseIfIdle(oldKey);
}

void InstanceRegistry::Withdraw(HWND local)
{
    for (auto it = s_->published.begin(); it != s_->published.end(); ++it) {
        if (it->local == local) {
            std::string key = it->key;
            s_->published.erase(it);
            s_->ReleaseIfIdle(key);
            return;
        }
    }
}

int InstanceRegistry::Serve(const RaiseHandler &onRaise)
{
    if (!s_->opened)
        return 0;
    uint64_t now = MonotonicMs();
    for (auto c = s_->parked.begin(); c != s_->parked.end();) {
        if (now - c->since > kConnPatienceMs) {
            close(c->fd);
            c = s_->parked.erase(c);
        } else {
            ++c;
        }
    }

    if (s_->unwatched) {
        // The moment without descriptors is over: try again.
        s_->unwatched = false;
        s_->RestoreSpare();
        s_->Watch(EPOLLIN);
    }
    epoll_event events[kServeBudget];
    int ready = epoll_wait(s_->epollFd, events, kServeBudget, 0);
    int handled = 0;
    for (int i = 0; i < ready && handled < kServeBudget; ++i) {
        uint64_t id = events[i].data.u64;
        if (id == kTimerId) {
            uint64_t expirations;
            [[maybe_unused]] ssize_t n = read(s_->timerFd, &expirations, sizeof expirations);
            continue; // the sockets are watched again below
        }
        // Look each one up afresh: a raise handler may have changed things.
        auto conn = s_->parked.begin();
        while (conn != s_->parked.end() && conn->id != id)
            ++conn;
        if (conn != s_->parked.end()) {
            State::Conn c = std::move(*conn);
            s_->parked.erase(conn);
            ++handled;
            if (s_->Progress(c, onRaise))
                close(c.fd);
            else
                s_->Park(std::move(c));
            continue;
        }
        std::string key;
        int listenFd = -1;
        for (const auto &[k, o] : s_->owned)
            if (o.id == id) {
                key = k;
                listenFd = o.listenFd;
            }
        while (listenFd >= 0 && handled < kServeBudget) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            bool spare = false;
            if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
                fd = s_->AcceptWithSpare(listenFd);
                spare = fd >= 0;
            }
            if (fd < 0)
                break;
            ++handled;
            State::Conn c;
            c.id = s_->nextId++;
            c.fd = fd;
            c.key = key;
            c.since = now;
            // A peer on the spare descriptor is answered now or not at
            // all: the spare is needed again the next time they run out.
            if (!PeerUser(fd, s_->uid, nullptr) || s_->Progress(c, onRaise) || spare)
                close(fd);
            else
                s_->Park(std::move(c));
            if (spare)
                s_->RestoreSpare();
            // The handler may have let this class go.
            auto o = s_->owned.find(key);
            listenFd = o != s_->owned.end() ? o->second.listenFd : -1;
        }
    }
    return handled;
}

} // namespace platform
