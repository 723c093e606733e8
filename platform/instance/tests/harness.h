// Fixtures for the single-copy tests: a private runtime folder per test, a
// copy that serves in a thread or in a child process, and raw peers.
#ifndef CELLORA_INSTANCE_TESTS_HARNESS_H
#define CELLORA_INSTANCE_TESTS_HARNESS_H

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "instance/single_copy.h"

namespace instance_test {

// A fresh folder as $XDG_RUNTIME_DIR for the life of the object, its path
// made at least minLength long by nested folders.
class TempRuntimeDir {
public:
    explicit TempRuntimeDir(size_t minLength = 0);
    ~TempRuntimeDir();
    const std::string &Path() const { return path_; }
    std::string PrivateDir() const { return path_ + "/cellora"; }

private:
    std::string root_;
    std::string path_;
    std::string saved_;
    bool hadSaved_ = false;
};

struct Window {
    HWND local;
    std::u16string className;
    std::u16string title;
};

inline HWND Local(uintptr_t value) { return reinterpret_cast<HWND>(value); }

// A starting copy: opens, searches for each window (finding nothing, so it
// becomes the copy that answers) and creates it.
void StartCopy(platform::SingleCopy &copy, const std::vector<Window> &windows,
               platform::SingleCopy::RaiseHandler onRaise = {});
// The running copy's loop: a poll on Fd() alone, until stopFd is readable.
void ServeUntil(platform::SingleCopy &copy, int stopFd);

// What copy tells its user goes to told instead of standard error.
void KeepTold(platform::SingleCopy &copy, std::vector<std::string> &told);
// What a launch that finds the copy running Cellora 0.8 and raises it tells
// its user.
std::vector<std::string> LaunchAndRaise();

// A copy that serves in a thread of this process; it says it shows its
// windows where told.
class ThreadCopy {
public:
    explicit ThreadCopy(std::vector<Window> windows, std::string where = "");
    ~ThreadCopy();
    // Runs on the copy's thread, between two Serve calls.
    void Do(std::function<void(platform::SingleCopy &)> job);
    std::vector<HWND> Raised();

private:
    std::thread thread_;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<std::function<void(platform::SingleCopy &)>> jobs_;
    std::vector<HWND> raised_;
};

// A copy that serves in a child process; every raise it gets is reported
// on a pipe.
class ChildCopy {
public:
    explicit ChildCopy(std::vector<Window> windows);
    ~ChildCopy();
    pid_t Pid() const { return pid_; }
    void Kill();                 // SIGKILL, then reap
    std::vector<HWND> Raised();  // raises reported so far

private:
    pid_t pid_ = -1;
    int stop_ = -1;
    int raised_ = -1;
};

// A client's view of a copy's socket, for peers that don't speak properly.
std::string SocketPath(const std::string &privateDir, const std::u16string &className);
// A connected socket, blocking unless asked, or -1.
int ConnectRaw(const std::string &path, bool nonBlocking = false);
// What the copy sends back before closing, waiting at most timeoutMs.
std::string ReadAll(int fd, int timeoutMs);

} // namespace instance_test

#endif
