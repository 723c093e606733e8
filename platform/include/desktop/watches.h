// The descriptors a host's event loop waits on, each with the handler that
// reads it: a host adds its own (keys, a display's connection) beside the
// desktop's (signals, the single copy), and one wait serves them all.  A host
// whose loop is another's (GLib's) owns the watches instead: it is told of
// each one added or removed, whenever that is, and runs the handlers from its
// own loop.
#ifndef CELLORA_DESKTOP_WATCHES_H
#define CELLORA_DESKTOP_WATCHES_H

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class Watches {
public:
    // Called with what poll reported (POLLIN, POLLHUP...).
    using Handler = std::function<void(short revents)>;
    struct Watch {
        int fd;
        short events;  // POLLIN, or 0 for only the errors and hang-ups
        Handler handler;
    };

    // Who waits on the descriptors when Wait does not.
    class Owner {
    public:
        // fd is watched for events from now on, in place of any watch of
        // it before (Removed was told of that one first).
        virtual void Added(int fd, short events) = 0;
        virtual void Removed(int fd) = 0;

    protected:
        ~Owner() = default;
    };

    // Watches fd, in place of any watch of it before; a negative fd is
    // ignored.
    void Add(int fd, short events, Handler handler);
    void Remove(int fd);

    // Sleeps until a watched descriptor is ready or the monotonic clock
    // reaches deadlineMs (UINT64_MAX: no deadline; one already past only
    // looks), then runs the handlers of those ready, in the order added.
    // False, at once, when nothing is watched and there is no deadline:
    // nothing could ever end the wait.
    bool Wait(uint64_t deadlineMs);

    // Tells owner of each watch there already is, then of each one added or
    // removed, until it is replaced; nullptr: nobody is told.
    void SetOwner(Owner *owner);
    // For the owner's loop: runs the handler of fd, if it is still watched.
    void Dispatch(int fd, short revents);

private:
    std::vector<Watch> list_;
    Owner *owner_ = nullptr;
};

} // namespace platform

#endif
