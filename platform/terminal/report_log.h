// The report as a text log, when standard output is not a terminal: each new
// report is written once, as it stands after the refresh that wrote it.
// Writes never wait: what the output doesn't take at once waits here, in
// order, until the loop sees it has room.  Private to terminal/.
#ifndef CELLORA_TERMINAL_REPORT_LOG_H
#define CELLORA_TERMINAL_REPORT_LOG_H

#include <cstddef>
#include <deque>
#include <string>

#include "seam/frame.h"

namespace platform::terminal {

class ReportLog {
public:
    // What waits for a reader that has stopped reading: the oldest reports
    // not yet begun are left out past this, a line in their place saying
    // how many ("(3 reports left out: the output took none)").  About two
    // hundred reports, hours of them.
    static constexpr size_t kMaxHeld = 64 * 1024;

    // The log to fd, taken up by Open.
    explicit ReportLog(int fd) : fd_(fd) {}
    ~ReportLog();
    ReportLog(const ReportLog &) = delete;
    ReportLog &operator=(const ReportLog &) = delete;

    // Looks at what the output is and how to write to it without waiting;
    // done by the first Update when not before.
    void Open();

    // Adds the frame's text when it differs from the last added and there
    // is something to read (a report, or a message box), and writes what
    // the output takes now.  False once the output has gone (the reader
    // closed the pipe, or a write failed); nothing is written after that.
    bool Update(const Frame &frame);
    // Writes what the output takes now of what waits; false as Update.
    bool Flush();
    // Bytes waiting for the output to take them.
    size_t Held() const { return held_; }

    // The descriptor written to, and whether to watch it: for room while
    // something waits, and for the reader going away (a pipe or socket
    // reports an error when its other end closes).
    int Fd() const { return fd_; }
    bool WantsWatch() const;
    // POLLOUT while something waits; else only the errors.
    short WatchEvents() const;
    // The reader went away while we waited.
    void ReaderGone();
    bool Gone() const { return gone_; }
    // The error the output failed with (errno); 0 while it works and when
    // it went only because the reader closed the pipe.
    int Error() const { return error_; }

private:
    ssize_t WriteSome(const char *data, size_t size);
    void Drop();

    struct Waiting {
        std::string text;
        unsigned leftOutBefore = 0; // reports dropped just before this one
    };

    int fd_;             // where the reports go: standard output, or our own way to it
    bool ownFd_ = false; // ...a descriptor of its own that doesn't wait
    bool gated_ = false; // one that does: written only after poll, PIPE_BUF at a time
    bool socket_ = false;
    bool opened_ = false;
    bool watched_ = false; // a pipe or socket, whose reader can go
    bool gone_ = false;
    int error_ = 0;
    std::string last_;        // the last report added
    std::deque<Waiting> waiting_; // in order; the first maybe begun
    size_t begun_ = 0;        // bytes of the first written
    bool started_ = false;    // the first is being written: it stays
    size_t held_ = 0;         // bytes in waiting_
};

} // namespace platform::terminal

#endif
