// peak_rss COMMAND [ARG...]: runs the command with its standard streams on
// /dev/null and prints its peak resident size in KiB, then exits with the
// command's status.
//
// A child made by fork, not vfork or posix_spawn: the kernel counts the
// memory a process had before it exec'd into its peak, and a child that
// shares its parent's memory until exec inherits the parent's peak.
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: peak_rss COMMAND [ARG...]\n", stderr);
        return 2;
    }
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("peak_rss: fork");
        return 2;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) {
        std::perror("peak_rss: wait4");
        return 2;
    }
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
