// What an owner's loop (GLib's, say) hears of the watches: every descriptor,
// also one added after it took over (as the terminal adds its standard input
// when it first reads keys).
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "text/clock.h"
#include "desktop/watches.h"

namespace {

using platform::Watches;

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int Read() const { return fds[0]; }
    void Write() const { ASSERT_EQ(write(fds[1], "x", 1), 1); }
};

// An owner with a loop of its own, as the window's GLib loop is: it keeps
// the descriptors it was told of and polls them itself.
class OwnLoop final : public Watches::Owner {
public:
    explicit OwnLoop(Watches &watches) : watches_(watches) {}

    void Added(int fd, short events) override
    {
        told.push_back("+" + std::to_string(fd) + "/" + std::to_string(events));
        watched_[fd] = events;
    }
    void Removed(int fd) override
    {
        told.push_back("-" + std::to_string(fd));
        watched_.erase(fd);
    }

    // One iteration: waits up to timeoutMs, then dispatches those ready.
    void Iterate(int timeoutMs)
    {
        std::vector<pollfd> fds;
        for (const auto &[fd, events] : watched_)
            fds.push_back({fd, events, 0});
        if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
            return;
        for (const pollfd &p : fds) {
            if (p.revents)
                watches_.Dispatch(p.fd, p.revents);
        }
    }

    std::vector<std::string> told;

private:
    Watches &watches_;
    std::map<int, short> watched_;
};

std::string Fd(char sign, int fd, short events = -1)
{
    return sign + std::to_string(fd) + (events >= 0 ? "/" + std::to_string(events) : "");
}

TEST(Watches, OwnerIsToldOfWatchesThereAndOfEachAddAndRemoveAfter)
{
    Watches watches;
    Pipe a, b;
    watches.Add(a.Read(), POLLIN, [](short) {});
    OwnLoop loop(watches);
    watches.SetOwner(&loop);
    watches.Add(b.Read(), 0, [](short) {});
    watches.Add(a.Read(), 0, [](short) {}); // replaced: removed, then added anew
    watches.Remove(b.Read());
    watches.Remove(b.Read()); // no longer watched: nothing to tell
    watches.Add(-1, POLLIN, [](short) {});
    watches.SetOwner(nullptr);
    watches.Remove(a.Read());
    EXPECT_EQ(loop.told, (std::vector<std::string>{Fd('+', a.Read(), POLLIN), Fd('+', b.Read(), 0),
                                                   Fd('-', a.Read()), Fd('+', a.Read(), 0), Fd('-', b.Read())}));
}

TEST(Watches, OwnersLoopServesADescriptorAddedAfterItStarted)
{
    Watches watches;
    Pipe first, later;
    int servedLater = 0;
    watches.Add(first.Read(), POLLIN, [&](short) {
        char c;
        ASSERT_EQ(read(first.Read(), &c, 1), 1);
        // Added from a handler, while the owner's loop runs.
        watches.Add(later.Read(), POLLIN, [&](short revents) {
            EXPECT_TRUE(revents & POLLIN);
            char d;
            ASSERT_EQ(read(later.Read(), &d, 1), 1);
            ++servedLater;
        });
    });
    OwnLoop loop(watches);
    watches.SetOwner(&loop);
    first.Write();
    loop.Iterate(1000);
    later.Write();
    for (int i = 0; i < 10 && !servedLater; ++i)
        loop.Iterate(1000);
    EXPECT_EQ(servedLater, 1);

    // Removed, it is served no more, even if the owner's loop had it ready.
    watches.Remove(later.Read());
    later.Write();
    watches.Dispatch(later.Read(), POLLIN);
    EXPECT_EQ(servedLater, 1);
}

TEST(Watches, HandlerRemovingItsOwnWatchWhileItRuns)
{
    Watches watches;
    Pipe p;
    int calls = 0;
    std::string kept = "still here";
    watches.Add(p.Read(), POLLIN, [&, kept](short) {
        watches.Remove(p.Read());
        ++calls;
        EXPECT_EQ(kept, "still here"); // the handler outlives its removal
    });
    p.Write();
    EXPECT_TRUE(watches.Wait(platform::MonotonicMs() + 1000));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watches.Wait(0));
    EXPECT_EQ(calls, 1);
}

TEST(Watches, OwnWaitServesTheReadyAndKeepsItsDeadline)
{
    Watches watches;
    Pipe ready, idle;
    std::vector<int> served;
    watches.Add(idle.Read(), POLLIN, [&](short) { served.push_back(idle.Read()); });
    watches.Add(ready.Read(), POLLIN, [&](short revents) {
        EXPECT_TRUE(revents & POLLIN);
        served.push_back(ready.Read());
    });
    ready.Write();
    EXPECT_TRUE(watches.Wait(UINT64_MAX));
    EXPECT_EQ(served, std::vector<int>{ready.Read()});

    // Nothing ready: the wait ends at the deadline, not before.
    watches.Remove(ready.Read());
    uint64_t deadline = platform::MonotonicMs() + 50;
    EXPECT_TRUE(watches.Wait(deadline));
    EXPECT_GE(platform::MonotonicMs(), deadline);
    EXPECT_EQ(served.size(), 1u);

    // Nothing watched and no deadline: nothing could end the wait.
    watches.Remove(idle.Read());
    EXPECT_FALSE(watches.Wait(UINT64_MAX));
}

} // namespace
