/*
 * Keeps a list of descriptors with handlers and runs the handlers of those that become ready. Wait
 * polls the list itself; an owner with its own loop is instead told of each add and remove and
 * calls Dispatch. Both ways meet in Dispatch, which looks the descriptor up afresh.
 */
#include "desktop/watches.h"

#include <poll.h>
#include <time.h>

#include <algorithm>

#include "text/clock.h"

namespace platform {

void Watches::Add(int fd, short events, Handler handler)
{
    if (fd < 0)
        return;
    // Keeps one watch per descriptor; when one is replaced, the owner hears Removed before Added.
    Remove(fd);
    list_.push_back({fd, events, std::move(handler)});
    if (owner_)
        owner_->Added(fd, events);
}

void Watches::Remove(int fd)
{
    auto gone = std::remove_if(list_.begin(), list_.end(), [fd](const Watch &w) { return w.fd == fd; });
    if (gone == list_.end())
        return;
    list_.erase(gone, list_.end());
    if (owner_)
        owner_->Removed(fd);
}

void Watches::SetOwner(Owner *owner)
{
    owner_ = owner;
    if (owner_) {
        for (const Watch &w : list_)
            owner_->Added(w.fd, w.events);
    }
}

bool Watches::Wait(uint64_t deadlineMs)
{
    if (list_.empty() && deadlineMs == UINT64_MAX)
        return false;
    std::vector<pollfd> fds;
    for (const Watch &w : list_)
        fds.push_back({w.fd, w.events, 0});
    timespec timeout{};
    timespec *timeoutp = nullptr;
    if (deadlineMs != UINT64_MAX) {
        uint64_t now = MonotonicMs();
        // A deadline 1050 ms away becomes 1 s and 50000000 ns; one already past becomes 0, which
        // polls without sleeping.
        uint64_t ms = deadlineMs > now ? deadlineMs - now : 0;
        timeout.tv_sec = time_t(ms / 1000);
        timeout.tv_nsec = long(ms % 1000) * 1000000;
        timeoutp = &timeout;
    }
    // A timeout and an interrupted wait both return true, so true does not mean a handler ran.
    if (ppoll(fds.data(), fds.size(), timeoutp, nullptr) <= 0)
        return true;
    // A handler may add or remove watches: each ready one is looked up
    // again before its handler runs.
    for (const pollfd &p : fds) {
        if (p.revents)
            Dispatch(p.fd, p.revents);
    }
    return true;
}

void Watches::Dispatch(int fd, short revents)
{
    for (const Watch &w : list_) {
        if (w.fd == fd) {
            Handler handler = w.handler; // kept while it runs, whatever it removes
            handler(revents);
            return;
        }
    }
}

} // namespace platform
