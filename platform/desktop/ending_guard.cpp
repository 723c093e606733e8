// The guard's thread: it waits for an ending signal without taking it, then
// gives the loop its second and ends the process.
#include "desktop/signals.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

int g_signalFd = -1; // the guarded signals, looked at, never read
int g_beganFd = -1;  // written by EndingBegan
std::atomic<void (*)()> g_restore{nullptr};

void *WatchForEnding(void *)
{
    pollfd fds[2] = {{g_signalFd, POLLIN, 0}, {g_beganFd, POLLIN, 0}};
    int n;
    while ((n = poll(fds, 2, -1)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return nullptr; // nothing to watch: the signals wait for the loop
    timespec left{kEndingGraceMs / 1000, (kEndingGraceMs % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
    // The loop had its second.  Nothing is kept to be lost.
    if (void (*restore)() = g_restore.load())
        restore();
    _exit(0);
}

} // namespace

bool GuardEnding(const char *program, const sigset_t &signals)
{
    if (g_signalFd >= 0)
        return true;
    g_signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    g_beganFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    pthread_t thread;
    int error = g_signalFd < 0 || g_beganFd < 0 ? errno : 0;
    if (error == 0) {
        // Every signal stays with the loop's thread: the guard only looks.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        error = pthread_create(&thread, nullptr, WatchForEnding, nullptr);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (error == 0)
            pthread_detach(thread);
    }
    if (error == 0)
        return true;
    fprintf(stderr, "%s: a signal will wait for the program to finish what it is doing: %s\n",
            program, strerror(error));
    if (g_signalFd >= 0)
        close(g_signalFd);
    if (g_beganFd >= 0)
        close(g_beganFd);
    g_signalFd = g_beganFd = -1;
    return false;
}

void EndingBegan()
{
    if (g_beganFd < 0)
        return;
    uint64_t one = 1;
    ssize_t written = write(g_beganFd, &one, sizeof one);
    (void)written; // already counting: the guard is awake
}

void SetEndingRestore(void (*restore)())
{
    g_restore.store(restore);
}

} // namespace platform
