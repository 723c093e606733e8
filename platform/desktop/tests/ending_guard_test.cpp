// A process held in a call that never returns (here a read of a pipe nobody
// writes, as a write to a stopped terminal or a display's round trip would
// hold it) still ends, with status 0, soon after an ending signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "desktop/signals.h"

namespace {

int g_restoredFd = -1;

void Restore()
{
    char c = 'r';
    ssize_t n = write(g_restoredFd, &c, 1);
    (void)n;
}

enum class Guard { Signals, BeganOnly };

// Forks a child that takes SIGTERM into a descriptor, as the hosts do, sets
// the guard as asked and then blocks for ever without reading it.
pid_t StartHeldChild(Guard guard, int restoredFd)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int fd = platform::OpenSignalFd("test", {SIGTERM});
        if (fd < 0)
            _exit(3);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        g_restoredFd = restoredFd;
        if (!platform::GuardEnding("test", set))
            _exit(4);
        platform::SetEndingRestore(Restore);
        if (guard == Guard::BeganOnly) {
            // The loop took the signal itself and began closing, then was held.
            platform::EndingBegan();
        }
        close(ready[1]); // set: the parent may signal
        int never[2];
        if (pipe(never) != 0)
            _exit(5);
        char c;
        ssize_t n = read(never[0], &c, 1);
        (void)n;
        _exit(6);
    }
    close(ready[1]);
    char c;
    ssize_t n = read(ready[0], &c, 1); // end of file once the child is set
    (void)n;
    close(ready[0]);
    return pid;
}

// The child's wait status, or -1 if it is still running after limitMs.
int WaitUpTo(pid_t pid, int limitMs)
{
    for (int waited = 0; waited <= limitMs; waited += 20) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(20 * 1000);
    }
    return -1;
}

TEST(EndingGuard, EndsAHeldProcessWithStatusZeroAfterRestoring)
{
    int restored[2];
    ASSERT_EQ(pipe(restored), 0);
    pid_t pid = StartHeldChild(Guard::Signals, restored[1]);
    ASSERT_GT(pid, 0);
    close(restored[1]);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = WaitUpTo(pid, 5000);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "still held 5 s after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    char c = 0;
    EXPECT_EQ(read(restored[0], &c, 1), 1);
    EXPECT_EQ(c, 'r');
    close(restored[0]);
}

TEST(EndingGuard, EndsAProcessHeldAfterItBeganClosing)
{
    pid_t pid = StartHeldChild(Guard::BeganOnly, -1);
    ASSERT_GT(pid, 0);
    int status = WaitUpTo(pid, 5000);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "still held 5 s after it began closing";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
