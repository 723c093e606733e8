/*
 * Gives the instance tests running copies to find and raise, either on a thread of the test
 * process or in a forked child, each inside its own runtime folder. A temporary folder is put in
 * place first, then a copy publishes its windows and waits in poll on its own descriptor and on a
 * pipe that ends it. Raise handlers record the handles they are given, and the test reads them
 * back through a mutex or a pipe. Raw socket helpers let a test talk to a copy without going
 * through SingleCopy.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text/fold.h"
#include "../class_key.h"

namespace instance_test {

// Nests folders until the path has at least minLength characters. Each round adds 41, so with 200
// a 22-character /tmp/cellora-it-XXXXXX grows to 227 in five rounds.
TempRuntimeDir::TempRuntimeDir(size_t minLength)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cellora-it-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    path_ = pattern;
    while (path_.size() < minLength) {
        path_ += "/" + std::string(40, 'd');
        if (mkdir(path_.c_str(), 0700) != 0)
            throw std::runtime_error("mkdir failed");
    }
    if (const char *old = std::getenv("XDG_RUNTIME_DIR")) {
        saved_ = old;
        hadSaved_ = true;
    }
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

TempRuntimeDir::~TempRuntimeDir()
{
    if (hadSaved_)
        setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // A folder left without its owner's rights could not be emptied, so they are given back first.
    // The error codes keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
}

void StartCopy(platform::SingleCopy &copy, const std::vector<Window> &windows,
               platform::SingleCopy::RaiseHandler onRaise)
{
    if (!copy.Open(std::move(onRaise)))
        return;
    for (const Window &w : windows) {
        // Looks before publishing, as a launch does; the result is dropped, so the window is
        // published whatever was found.
        copy.Find(w.className.c_str(), w.title.c_str());
        copy.Created(w.local, w.className.c_str(), w.title.c_str());
    }
}

void ServeUntil(platform::SingleCopy &copy, int stopFd)
{
    for (;;) {
        pollfd fds[2] = {{copy.Fd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Any event counts, a hang-up included: ChildCopy ends its child by closing the pipe, not
        // by writing to it.
        if (fds[1].revents)
            return;
        if (fds[0].revents)
            copy.Serve();
    }
}

void KeepTold(platform::SingleCopy &copy, std::vector<std::string> &told)
{
    copy.tell = [&told](const std::string &line) { told.push_back(line); };
}

// Needs a running copy with this very class and title. The checks are EXPECT because ASSERT can't
// be used in a function that returns a value.
std::vector<std::string> LaunchAndRaise()
{
    std::vector<std::string> told;
    platform::SingleCopy launch("cellora");
    KeepTold(launch, told);
    EXPECT_TRUE(launch.Open()) << launch.Error();
    HWND found = launch.Find(u"cellora", u"Cellora 0.8");
    EXPECT_NE(found, nullptr);
    EXPECT_TRUE(launch.Raise(found));
    return told;
}

ThreadCopy::ThreadCopy(std::vector<Window> windows, std::string where)
{
    if (pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    thread_ = std::thread([this, windows = std::move(windows), where = std::move(where),
                           ready = std::move(ready)]() mutable {
        platform::SingleCopy copy("cellora");
        // Runs inside Serve on the copy's thread, while Raised reads the list from the test's
        // thread, hence the lock.
        StartCopy(copy, windows, [this, &where](HWND local, std::string &shown) {
            std::lock_guard lock(mutex_);
            raised_.push_back(local);
            shown = where;
            return true;
        });
        ready.set_value();
        for (;;) {
            pollfd fds[2] = {{copy.Fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents) {
                char byte;
                if (read(wake_[0], &byte, 1) != 1 || byte == 'q')
                    return;
                std::vector<std::function<void(platform::SingleCopy &)>> jobs;
                {
                    std::lock_guard lock(mutex_);
                    jobs.swap(jobs_);
                }
                // Run with the mutex released, since a job that reached the raise handler would
                // otherwise wait for a lock its own thread holds.
                for (auto &job : jobs)
                    job(copy);
            }
            if (fds[0].revents)
                copy.Serve();
        }
    });
    started.wait();
}

ThreadCopy::~ThreadCopy()
{
    char quit = 'q';
    if (write(wake_[1], &quit, 1) != 1)
        std::abort();
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
}

// Waits until the copy's thread has run the job, which is why the queued lambda may hold
// references to locals. Calling it from that thread would wait forever.
void ThreadCopy::Do(std::function<void(platform::SingleCopy &)> job)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back([&job, &done](platform::SingleCopy &c) {
            job(c);
            done.set_value();
        });
    }
    // Written only after the job is queued: a thread woken earlier could find the list empty and
    // go back to sleep with Do still waiting.
    char go = 'j';
    if (write(wake_[1], &go, 1) != 1)
        std::abort();
    finished.wait();
}

std::vector<HWND> ThreadCopy::Raised()
{
    std::lock_guard lock(mutex_);
    return raised_;
}

ChildCopy::ChildCopy(std::vector<Window> windows)
{
    int stop[2], raised[2], ready[2];
    if (pipe2(stop, O_CLOEXEC) != 0 || pipe2(raised, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // While the child held this write end itself, it would never see the hang-up that tells it
        // to stop.
        close(stop[1]);
        close(raised[0]);
        close(ready[0]);
        platform::SingleCopy copy("cellora");
        StartCopy(copy, windows, [&](HWND local, std::string &) {
            uintptr_t value = reinterpret_cast<uintptr_t>(local);
            return write(raised[1], &value, sizeof value) == sizeof value;
        });
        // The parent's read ends at this close, once the windows are published, or when the child
        // dies early.
        close(ready[1]);
        ServeUntil(copy, stop[0]);
        // Skips destructors, so the copy does not release its classes on this way out.
        _exit(0);
    }
    close(stop[0]);
    close(raised[1]);
    close(ready[1]);
    char byte;
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    stop_ = stop[1];
    raised_ = raised[0];
    // Lets Raised drain what is there and return instead of blocking on an empty pipe.
    fcntl(raised_, F_SETFL, O_NONBLOCK);
}

ChildCopy::~ChildCopy()
{
    if (pid_ > 0) {
        close(stop_);
        waitpid(pid_, nullptr, 0);
    }
    close(raised_);
}

void ChildCopy::Kill()
{
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(stop_);
    // Keeps the destructor from closing stop_ and waiting a second time.
    pid_ = -1;
}

// Empties the pipe, so each handle is reported once, unlike ThreadCopy::Raised, which returns the
// whole list every time.
std::vector<HWND> ChildCopy::Raised()
{
    std::vector<HWND> out;
    uintptr_t value;
    while (read(raised_, &value, sizeof value) == sizeof value)
        out.push_back(reinterpret_cast<HWND>(value));
    return out;
}

std::string SocketPath(const std::string &privateDir, const std::u16string &className)
{
    return privateDir + "/w-" + platform::ClassKey(platform::FoldCase(className)) + ".sock";
}

int ConnectRaw(const std::string &path, bool nonBlocking)
{
    // A path too long for an address is reached through its folder.
    std::string name = path;
    int folder = -1;
    // Equality counts as too long because the terminating zero needs a byte: with Linux's 108, a
    // path of 107 still fits.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        size_t slash = path.rfind('/');
        folder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        name = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    // Closed only after connect, which resolves the /proc/self/fd name through this descriptor.
    if (folder >= 0)
        close(folder);
    if (connected)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Returns what has arrived on end of stream, error or timeout alike. The timeout starts anew with
// each wait, so it bounds the silence and not the whole read.
std::string ReadAll(int fd, int timeoutMs)
{
    std::string out;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return out;
        char buffer[256];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace instance_test
