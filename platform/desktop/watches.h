// The descriptors a host's event loop waits on, each with the handler that
// reads it: a host adds its own (keys, a display's connection) beside the
// desktop's (signals, the single copy), and one wait serves them
// all.  Internal to the platform layer.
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

    // Watches fd, in place of any watch of it before; a negative fd is
    // ignored.
    void Add(int fd, short events, Handler handler);
    void Remove(int fd);
    bool Has(int fd) const;

    // Sleeps until a watched descriptor is ready or the monotonic clock
    // reaches deadlineMs (UINT64_MAX: no deadline; one already past only
    // looks), then runs the handlers of those ready, in the order added.
    // False, at once, when nothing is watched and there is no deadline:
    // nothing could ever end the wait.
    bool Wait(uint64_t deadlineMs);

    // For a loop of its own (GLib's, say): what to watch, and the handler
    // to run when one is ready.
    const std::vector<Watch> &List() const { return list_; }
    void Dispatch(int fd, short revents);

private:
    std::vector<Watch> list_;
};

} // namespace platform

#endif
