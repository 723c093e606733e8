/*
 * Reopens the file behind a descriptor through /proc and hands the new descriptor over, for the
 * caller to close, only once fstat shows both name the same file.
 */
#include "own_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::terminal {

int OpenOwnNonBlocking(int fd)
{
    struct stat st, own;
    if (fstat(fd, &st) != 0)
        return -1;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // O_NOCTTY keeps a reopened terminal from becoming the controlling one.
    int ownFd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (ownFd >= 0 && (fstat(ownFd, &own) != 0 || own.st_dev != st.st_dev || own.st_ino != st.st_ino ||
                       own.st_rdev != st.st_rdev)) {
        close(ownFd);
        ownFd = -1;
    }
    return ownFd;
}

} // namespace platform::terminal
