// The bytes curses writes for the screen, on their way to the terminal.
#include "curses_output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "own_output.h"

namespace platform::terminal {

// The thread polls and reads readEnd_, so it must be joined before that descriptor is closed.
CursesOutput::~CursesOutput()
{
    CloseCursesEnd();
    if (readEnd_ >= 0)
        close(readEnd_);
    if (tty_ >= 0)
        close(tty_);
}

bool CursesOutput::Start()
{
    tty_ = OpenOwnNonBlocking(STDOUT_FILENO);
    int fds[2];
    if (tty_ < 0 || pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd_ = fds[0];
    writeEnd_ = fdopen(fds[1], "w");
    if (!writeEnd_) {
        close(fds[1]);
        return false;
    }
    // The loop reads what the thread hasn't without waiting.
    fcntl(readEnd_, F_SETFL, fcntl(readEnd_, F_GETFL) | O_NONBLOCK);
    // Signals stay with the loop's thread.
    sigset_t all, old;
    // A new thread inherits its creator's mask, so the signals are blocked before it starts and
    // restored here afterwards. Blocking them inside the thread would leave a gap at its start.
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    // std::thread throws when no thread can be had; joinable() then turns that into a false
    // return.
    try {
        drain_ = std::thread([this] { Drain(); });
    } catch (...) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return drain_.joinable();
}

void CursesOutput::Drain()
{
    char buf[65536];
    for (;;) {
        pollfd in{readEnd_, POLLIN, 0};
        // The wait is outside the lock, or the loop could not collect while the pipe is idle.
        // Collect may empty the pipe between this poll and the read, which then gives EAGAIN and
        // another round.
        if (poll(&in, 1, -1) < 0 && errno != EINTR)
            return;
        std::lock_guard<std::mutex> hold(lock_);
        ssize_t n = read(readEnd_, buf, sizeof buf);
        if (n > 0)
            drained_.append(buf, size_t(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return; // curses's end closed
    }
}

// fclose flushes what stdio still holds and closes the write end; the thread empties the pipe,
// reads 0 and returns, which lets join finish. lock_ must not be held here, as the thread needs
// it. A second call does nothing.
void CursesOutput::CloseCursesEnd()
{
    if (writeEnd_)
        fclose(writeEnd_);
    writeEnd_ = nullptr;
    if (drain_.joinable())
        drain_.join();
}

void CursesOutput::Collect()
{
    // Held over the reads too: the thread appends under the same lock, so neither side can put
    // later bytes ahead of earlier ones.
    std::lock_guard<std::mutex> hold(lock_);
    char buf[65536];
    ssize_t n;
    while (readEnd_ >= 0 && (n = read(readEnd_, buf, sizeof buf)) > 0)
        drained_.append(buf, size_t(n));
    if (unsent_.empty())
        unsent_.swap(drained_);
    else
        unsent_ += drained_;
    drained_.clear();
}

void CursesOutput::Add(const std::string &bytes)
{
    // Takes in curses's bytes first, so that ours land behind them.
    Collect();
    unsent_ += bytes;
}

bool CursesOutput::Send()
{
    Collect();
    size_t done = 0;
    while (done < unsent_.size()) {
        // The terminal may take part: of 10000 bytes, 4096 taken and then EAGAIN leave 5904 at the
        // front for the next call.
        ssize_t n = write(tty_, unsent_.data() + done, unsent_.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
            break;
        else {
            done = unsent_.size(); // the terminal has gone: nothing to keep it for
            break;
        }
    }
    unsent_.erase(0, done);
    return unsent_.empty();
}

bool CursesOutput::SendWithin(int ms)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool sent;
    while (!(sent = Send())) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Worked out afresh each round, so partial writes don't extend the limit: with ms 200 and
        // 150 gone, poll waits 50 at most. With ms 0 there is one try and no wait.
        int left = ms - int((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
        pollfd out{tty_, POLLOUT, 0};
        if (left <= 0 || poll(&out, 1, left) <= 0)
            break;
    }
    // What the terminal didn't take in time is dropped, not kept for a later Send.
    unsent_.clear();
    return sent;
}

} // namespace platform::terminal
