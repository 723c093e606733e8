// The report as a text log, when standard output is not a terminal: each new
// report is written once, as it stands after the refresh that wrote it.
// Internal to the platform layer.
#ifndef CELLORA_TERMINAL_REPORT_LOG_H
#define CELLORA_TERMINAL_REPORT_LOG_H

#include <string>

#include "coredll/frame.h"

namespace platform::terminal {

class ReportLog {
public:
    explicit ReportLog(int fd);

    // Writes the frame's text when it differs from the last written and
    // there is something to read (a report, or a message box).  False once
    // the output has gone (the reader closed the pipe, or a write failed);
    // nothing is written after that.
    bool Update(const Frame &frame);

    // The descriptor to watch for the reader going away (a pipe or socket
    // reports an error when its other end closes), or -1.
    int WatchFd() const { return gone_ ? -1 : watchFd_; }
    // The reader went away while we waited.
    void ReaderGone() { gone_ = true; }
    bool Gone() const { return gone_; }
    // The error the output failed with (errno); 0 while it works and when
    // it went only because the reader closed the pipe.
    int Error() const { return error_; }

private:
    int fd_;
    int watchFd_ = -1;
    bool gone_ = false;
    int error_ = 0;
    std::string written_;
};

} // namespace platform::terminal

#endif
