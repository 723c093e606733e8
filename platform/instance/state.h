// What a SingleCopy keeps, and the steps its parts share: the classes this
// copy answers for (own.cpp), the asking of other copies (ask.cpp) and the
// answering of them (serve.cpp).  Internal to platform/instance.
#ifndef CELLORA_INSTANCE_STATE_H
#define CELLORA_INSTANCE_STATE_H

#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include "instance/single_copy.h"
#include "wire.h"

namespace platform {

// The epoll tag of the timer that ends a moment with the sockets unwatched.
inline constexpr uint64_t kTimerId = 0;

struct SingleCopy::State {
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
    // What a Raise learnt of the copy it asked.
    struct Raised {
        pid_t pid = 0;        // 0: no copy of ours was ever behind the handle
        std::string where;
        bool answered = true; // false: it runs but did not answer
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

    std::string program;
    RaiseHandler onRaise;
    std::string raisedWith;   // the asker's token, for TakeActivation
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
    std::map<HWND, std::u16string> foundTitles; // of other copies' windows
    std::string notice;       // for the user, said after the call that found it
    std::set<std::string> saidUnchecked; // classes whose lock can't be had, said so

    ~State();

    // own.cpp: the lock file and socket of a class.
    std::string Name(const std::string &key, const char *suffix) const { return "w-" + key + suffix; }
    sockaddr_un Address(const std::string &key) const;
    bool StillNamed(int lockFd, const std::string &key) const;
    void Unlock(int lockFd, const std::string &key);
    Own TryOwn(const std::string &key, pid_t &holder);
    Own Unlockable(const std::string &key, const std::string &why, pid_t &holder);
    void Release(std::string key);
    void ReleaseIfIdle(const std::string &key);
    void Publish(HWND local, std::u16string_view className, std::u16string_view title);
    void Withdraw(HWND local);

    // ask.cpp: another copy's socket.
    int Connect(const std::string &key) const;
    pid_t Listener(const std::string &key) const;
    Asked Ask(const std::string &key, const wire::Request &request, uint64_t deadline,
              pid_t expectPid, pid_t *answerer, wire::Reply &reply);
    HWND Remember(const std::string &key, uint64_t handle, pid_t pid, bool silent);
    HWND FindForeign(std::u16string_view className, bool hasClass, std::u16string_view title, bool hasTitle);
    bool RaiseForeign(HWND foreign, Raised &raised, const std::string &activation);

    // serve.cpp: a peer's request.
    int Serve();
    bool Progress(Conn &c);
    wire::Reply Answer(const wire::Request &request, const std::string &key);
    void Park(Conn &&c);
    int AcceptWithSpare(int listenFd);
    void RestoreSpare();
    void Watch(uint32_t events);
};

// True when fd's peer runs as uid; pid, if given, learns its process.
bool PeerUser(int fd, uid_t uid, pid_t *pid);

} // namespace platform

#endif
