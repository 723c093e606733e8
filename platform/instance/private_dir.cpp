/*
 * Picks the per-user folder's path, then creates, opens and checks it. The checks after the open
 * use the descriptor, not the path, so they judge the very folder the caller gets. Each failure
 * fills error, and once a descriptor is open, closes it.
 */
#include "private_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string PrivateDirPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to /tmp; uid 1000 then gives
    // /tmp/cellora-1000.
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/cellora";
    return "/tmp/cellora-" + std::to_string(geteuid());
}

int OpenPrivateDir(const std::string &path, std::string &error)
{
    // EEXIST is no failure: another launch may have made it first, and the checks below judge
    // whatever is there.
    bool created = mkdir(path.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        error = path + ": cannot create: " + std::strerror(errno);
        return -1;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved because lstat may overwrite errno.
        int err = errno;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            error = path + ": is a symbolic link, not our own folder";
        else if (err == ENOTDIR)
            error = path + ": is not a folder";
        else
            error = path + ": cannot open: " + std::strerror(err);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = path + ": cannot check: " + std::strerror(errno);
        close(fd);
        return -1;
    }
    if (st.st_uid != geteuid()) {
        error = path + ": belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        close(fd);
        return -1;
    }
    // A folder we just made may have lost bits to the umask.
    if (created && fchmod(fd, 0700) == 0)
        st.st_mode = (st.st_mode & ~07777) | 0700;
    // Only the nine rwx bits count: 02700 passes, 0750 is refused.
    if ((st.st_mode & 0777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = path + ": has mode " + mode + ", must be 0700";
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace platform
