// Answering the copies that ask: each peer's request read without blocking,
// answered from our published windows, and the descriptors kept in hand.
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "text/clock.h"
#include "text/fold.h"
#include "class_key.h"
#include "state.h"

namespace platform {

namespace {

constexpr uint64_t kConnPatienceMs = 1000; // a silent peer is kept this long
constexpr int kServeBudget = 16;           // connections handled per Serve
constexpr size_t kMaxParked = 16;          // incomplete connections kept at once
constexpr int kUnwatchedMs = 100;          // out of descriptors with no spare

} // namespace

// One step for a peer; true once it is done with (answered or dropped).
bool SingleCopy::State::Progress(Conn &c)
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
            std::string out = wire::Encode(Answer(request, c.key));
            send(c.fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            return true;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN))
            return true;
        if (n < 0)
            return false;
    }
}

wire::Reply SingleCopy::State::Answer(const wire::Request &request, const std::string &key)
{
    wire::Reply reply;
    if (request.op == wire::Op::Raise) {
        reply.status = wire::Status::Refused;
        for (const Published &p : published) {
            if (p.key == key && reinterpret_cast<uintptr_t>(p.local) == request.handle) {
                HWND local = p.local; // the handler may change the list
                std::string where;
                std::string before = std::exchange(raisedWith, request.activation);
                if (onRaise && onRaise(local, where)) {
                    reply.status = wire::Status::Raised;
                    reply.where = std::move(where);
                } else {
                    raisedWith = std::move(before);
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
    if (request.hasClass && it != owned.end() && !it->second.everPublished && ClassKey(className) == key)
        reply.status = wire::Status::Pending; // still starting: ask again
    return reply;
}

void SingleCopy::State::Park(Conn &&c)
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

// Out of descriptors: the spare one is given up for the waiting peer, which
// is then answered and let go at once (RestoreSpare).  Without a spare the
// sockets go unwatched for a moment, so that a peer nobody can take does not
// wake the loop again and again.
int SingleCopy::State::AcceptWithSpare(int listenFd)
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

void SingleCopy::State::RestoreSpare()
{
    if (spareFd < 0)
        spareFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
}

// Every socket we listen on, watched for peers or not.
void SingleCopy::State::Watch(uint32_t events)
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

int SingleCopy::State::Serve()
{
    if (!opened)
        return 0;
    uint64_t now = MonotonicMs();
    for (auto c = parked.begin(); c != parked.end();) {
        if (now - c->since > kConnPatienceMs) {
            close(c->fd);
            c = parked.erase(c);
        } else {
            ++c;
        }
    }

    if (unwatched) {
        // The moment without descriptors is over: try again.
        unwatched = false;
        RestoreSpare();
        Watch(EPOLLIN);
    }
    epoll_event events[kServeBudget];
    int ready = epoll_wait(epollFd, events, kServeBudget, 0);
    int handled = 0;
    for (int i = 0; i < ready && handled < kServeBudget; ++i) {
        uint64_t id = events[i].data.u64;
        if (id == kTimerId) {
            uint64_t expirations;
            [[maybe_unused]] ssize_t n = read(timerFd, &expirations, sizeof expirations);
            continue; // the sockets are watched again below
        }
        // Look each one up afresh: a raise handler may have changed things.
        auto conn = parked.begin();
        while (conn != parked.end() && conn->id != id)
            ++conn;
        if (conn != parked.end()) {
            Conn c = std::move(*conn);
            parked.erase(conn);
            ++handled;
            if (Progress(c))
                close(c.fd);
            else
                Park(std::move(c));
            continue;
        }
        std::string key;
        int listenFd = -1;
        for (const auto &[k, o] : owned)
            if (o.id == id) {
                key = k;
                listenFd = o.listenFd;
            }
        while (listenFd >= 0 && handled < kServeBudget) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            bool spare = false;
            if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
                fd = AcceptWithSpare(listenFd);
                spare = fd >= 0;
            }
            if (fd < 0)
                break;
            ++handled;
            Conn c;
            c.id = nextId++;
            c.fd = fd;
            c.key = key;
            c.since = now;
            // A peer on the spare descriptor is answered now or not at all:
            // the spare is needed again the next time they run out.
            if (!PeerUser(fd, uid, nullptr) || Progress(c) || spare)
                close(fd);
            else
                Park(std::move(c));
            if (spare)
                RestoreSpare();
            // The handler may have let this class go.
            auto o = owned.find(key);
            listenFd = o != owned.end() ? o->second.listenFd : -1;
        }
    }
    return handled;
}

} // namespace platform
