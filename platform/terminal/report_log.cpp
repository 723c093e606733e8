/*
 * Writes a frame's text when it differs from the last one written in full; the first failed write
 * ends the log for good.
 */
#include "terminal/report_log.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>


namespace platform::terminal {

namespace {

bool WriteAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else {
            if (n == 0)
                errno = EIO; // nothing written, and no reason given
            return false;
        }
    }
    return true;
}

} // namespace

ReportLog::ReportLog(int fd) : fd_(fd)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        watchFd_ = fd;
}

bool ReportLog::Update(const Frame &frame)
{
    if (gone_)
        return false;
    // An empty frame leaves written_ alone, so the same report coming back after it is not written
    // twice.
    if (frame.view.text.empty() && !frame.box.up)
        return true;
    std::string text = FrameText(frame);
    if (text == written_)
        return true;
    if (!WriteAll(fd_, text)) {
        gone_ = true;
        // A closed pipe counts as a normal end; EPIPE gets this far only while SIGPIPE doesn't
        // kill the process.
        error_ = errno == EPIPE ? 0 : errno;
        return false;
    }
    written_ = std::move(text);
    return true;
}

} // namespace platform::terminal
