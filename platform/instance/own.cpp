// The classes this copy answers for: each one's lock file, held for as long
// as the copy answers, and its socket beside it.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/fold.h"
#include "class_key.h"
#include "state.h"

namespace platform {

namespace {

constexpr int kBacklog = 32;
constexpr int kLockAttempts = 16; // lock files removed under us before we give up

// The process id a holder wrote into its lock file, or 0.
pid_t LockHolder(int lockFd)
{
    char text[16] = {};
    ssize_t n = pread(lockFd, text, sizeof text - 1, 0);
    long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Why a lock file could not be opened, errno given.
std::string OpenError(int err)
{
    if (err == EISDIR)
        return "is a folder, not a lock file";
    if (err == ELOOP)
        return "is a symbolic link, not our own file";
    return std::string("cannot open: ") + std::strerror(err);
}

} // namespace

// True while the lock file's name still leads, without a link, to the file
// lockFd holds.
bool SingleCopy::State::StillNamed(int lockFd, const std::string &key) const
{
    struct stat held, named;
    return fstat(lockFd, &held) == 0 &&
           fstatat(dirFd, Name(key, ".lock").c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Lets the lock go, its file removed first while it is still held and still
// ours: whoever opened it meanwhile finds, once it holds it, that it no
// longer has that name, and takes the lock on the file made in its place.
void SingleCopy::State::Unlock(int lockFd, const std::string &key)
{
    if (StillNamed(lockFd, key))
        unlinkat(dirFd, Name(key, ".lock").c_str(), 0);
    close(lockFd);
}

sockaddr_un SingleCopy::State::Address(const std::string &key) const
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

// Takes the class's lock and starts answering on its socket.  holder learns
// the process that answers instead, when known.
SingleCopy::State::Own SingleCopy::State::TryOwn(const std::string &key, pid_t &holder)
{
    holder = 0;
    int lockFd = -1;
    for (int attempt = 0; lockFd < 0; ++attempt) {
        // Not blocking: a pipe or a device in its place is opened at once, to be refused.
        lockFd = openat(dirFd, Name(key, ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                        0600);
        if (lockFd < 0)
            return Unlockable(key, OpenError(errno), holder);
        struct stat opened;
        if (fstat(lockFd, &opened) == 0 && !S_ISREG(opened.st_mode)) {
            close(lockFd);
            return Unlockable(key, "is not a plain file, not a lock file", holder);
        }
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            if (err == EWOULDBLOCK)
                holder = LockHolder(lockFd);
            close(lockFd);
            if (err != EWOULDBLOCK)
                return Unlockable(key, std::string("cannot lock: ") + std::strerror(err), holder);
            return Own::Busy;
        }
        // Its holder removed it as it let go: the lock is on the file now
        // under that name.
        if (!StillNamed(lockFd, key)) {
            close(lockFd);
            lockFd = -1;
            if (attempt == kLockAttempts)
                return Unlockable(key, "keeps being replaced", holder);
        }
    }
    // A copy that still listens holds a lock file that was replaced: it is
    // the running copy, not us.
    if (pid_t listener = Listener(key)) {
        holder = listener > 0 ? listener : 0;
        Unlock(lockFd, key);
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
        // Still the one copy: the lock says so to later launches, which then
        // find one that does not answer rather than run beside it.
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

// The class's lock can't be had: a copy that listens all the same is the
// one that runs; with none, this copy can't tell whether another one runs,
// and says so once.
SingleCopy::State::Own SingleCopy::State::Unlockable(const std::string &key, const std::string &why, pid_t &holder)
{
    if (pid_t listener = Listener(key)) {
        holder = listener > 0 ? listener : 0;
        return Own::Occupied;
    }
    if (saidUnchecked.insert(key).second)
        notice = dir + "/" + Name(key, ".lock") + ": " + why + "; not checking for another copy";
    return Own::Failed;
}

void SingleCopy::State::Release(std::string key) // by value: it may name the entry it erases
{
    auto it = owned.find(key);
    if (it == owned.end())
        return;
    if (it->second.listenFd >= 0) {
        close(it->second.listenFd);
        // Only while we still hold the lock is the socket surely ours.
        unlinkat(dirFd, Name(key, ".sock").c_str(), 0);
    }
    Unlock(it->second.lockFd, key);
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

void SingleCopy::State::ReleaseIfIdle(const std::string &key)
{
    auto it = owned.find(key);
    if (it == owned.end() || !it->second.everPublished)
        return;
    for (const Published &p : published)
        if (p.key == key)
            return;
    Release(key);
}

void SingleCopy::State::Publish(HWND local, std::u16string_view className, std::u16string_view title)
{
    Published entry{local, FoldCase(className), FoldCase(title), {}};
    entry.key = ClassKey(entry.className);
    std::string oldKey;
    bool replaced = false;
    for (Published &p : published) {
        if (p.local == local) {
            oldKey = p.key;
            p = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        published.push_back(entry);
    if (!owned.count(entry.key)) {
        pid_t holder = 0;
        TryOwn(entry.key, holder); // held elsewhere: this window stays private
    }
    auto it = owned.find(entry.key);
    if (it != owned.end())
        it->second.everPublished = true;
    if (replaced && oldKey != entry.key)
        ReleaseIfIdle(oldKey);
}

void SingleCopy::State::Withdraw(HWND local)
{
    for (auto it = published.begin(); it != published.end(); ++it) {
        if (it->local == local) {
            std::string key = it->key;
            published.erase(it);
            ReleaseIfIdle(key);
            return;
        }
    }
}

} // namespace platform
