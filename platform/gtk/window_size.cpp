/*
 * Keeps one window size between runs as a short line of text in the user's state folder.
 * WindowSizePath chooses the file, and its result is handed to LoadWindowSize and SaveWindowSize,
 * which both take an empty path as nowhere to keep it. Loading passes what it read through
 * ParseWindowSize, so a failed read, an empty file and garbled text all end as the same 0 x 0
 * size.
 */
#include "window_size.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::gtk {

namespace {

// More than any well-formed file holds: a longer one is not read on.
constexpr size_t kLongestFile = 64;

bool ReadNumber(const std::string &text, size_t &at, int &value)
{
    size_t start = at;
    long long n = 0;
    // Stopping at six digits keeps n far from overflow; a seventh digit is refused below, so
    // 000800 reads as 800 but 0000800 fails.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6)
        n = n * 10 + (text[at++] - '0');
    if (at == start || (at < text.size() && text[at] >= '0' && text[at] <= '9'))
        return false;
    if (n < 1 || n > kLargestKept)
        return false;
    value = int(n);
    return true;
}

bool MakeFolder(const std::string &path)
{
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

WindowSize ParseWindowSize(const std::string &text)
{
    WindowSize size;
    size_t at = 0;
    int width = 0, height = 0;
    // For "800 600\n", at goes from 0 to 3, past the space to 4, then to 7, where only the newline
    // may remain.
    if (!ReadNumber(text, at, width) || at >= text.size() || text[at++] != ' ' || !ReadNumber(text, at, height) ||
        text.substr(at) != "\n")
        return {};
    size.width = width;
    size.height = height;
    return size;
}

std::string WindowSizeText(WindowSize size)
{
    return std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
}

std::string WindowSizePath()
{
    const char *state = getenv("XDG_STATE_HOME");
    std::string folder;
    // Only an absolute path counts, as the base directories are defined.
    if (state && state[0] == '/') {
        folder = state;
    } else {
        const char *home = getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        folder = std::string(home) + "/.local/state";
    }
    return folder + "/cellora/window";
}

WindowSize LoadWindowSize(const std::string &path)
{
    if (path.empty())
        return {};
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer, before fstat can turn it
    // away.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st;
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The spare byte tells a file that is too long, read as 65 bytes, from one of exactly 64.
        char buffer[kLongestFile + 1];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0 && size_t(n) <= kLongestFile)
            text.assign(buffer, size_t(n));
    }
    close(fd);
    return ParseWindowSize(text);
}

bool SaveWindowSize(const std::string &path, WindowSize size)
{
    if (path.empty())
        return false;
    if (!size.Kept())
        return unlink(path.c_str()) == 0 || errno == ENOENT;
    // The folders up to the file's own, made private as they are made.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        // The search starts after the root slash, and folders already there count as made.
        if (!MakeFolder(path.substr(0, slash)))
            return false;
    }
    std::string fresh = path + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::string text = WindowSizeText(size);
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // close comes first so that the descriptor is released even after a failed write.
    written = close(fd) == 0 && written;
    if (!written || rename(fresh.c_str(), path.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

} // namespace platform::gtk
