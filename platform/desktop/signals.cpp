/*
 * Blocks the given signals so that they arrive on a descriptor instead of interrupting the
 * program.
 */
#include "desktop/signals.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <errno.h>
#include <sys/signalfd.h>

namespace platform {

int OpenSignalFd(const char *program, std::initializer_list<int> signals)
{
    signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals)
        sigaddset(&set, s);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "%s: signalfd: %s\n", program, strerror(errno));
        // Without a descriptor to read them, blocked signals would just stay pending, so they act
        // directly again.
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
    return fd;
}

} // namespace platform
