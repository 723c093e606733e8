#include "startup/startup.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "startup/usage.h"

namespace platform {

namespace {

void OpenStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        // For reading only: a write to it fails as it would have on the
        // closed descriptor (EBADF), and is reported so.
        int opened = open("/dev/null", O_RDONLY);
        // Descriptors are given lowest first: this one is fd unless a
        // lower one was closed too, which the loop has opened already.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

} // namespace

std::optional<int> StartUp(int argc, char **argv, const char *program, void (*usage)())
{
    OpenStandardDescriptors();
    for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        bool help = strcmp(argv[i], "--help") == 0;
        if (!help && strcmp(argv[i], "--version") != 0)
            continue;
        signal(SIGPIPE, SIG_IGN); // a reader that leaves early is no error
        if (help)
            usage();
        else
            printf("%s %s\n", program, CELLORA_VERSION);
        return AnswerWritten(program);
    }
    return std::nullopt;
}

} // namespace platform
