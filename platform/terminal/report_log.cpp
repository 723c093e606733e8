#include "report_log.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "own_output.h"

namespace platform::terminal {

void ReportLog::Open()
{
    if (opened_)
        return;
    opened_ = true;
    int fd = fd_;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return; // the first write says why
    watched_ = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    if (S_ISSOCK(st.st_mode)) {
        socket_ = true; // each send is told not to wait
    } else if (S_ISFIFO(st.st_mode) || isatty(fd)) {
        // A pipe's reader or a terminal can stop taking output for ever;
        // a file, or a device such as /dev/null, takes it as it comes.
        int own = OpenOwnNonBlocking(fd);
        if (own >= 0) {
            fd_ = own;
            ownFd_ = true;
        } else {
            gated_ = true;
        }
    }
}

ReportLog::~ReportLog()
{
    if (ownFd_)
        close(fd_);
}

bool ReportLog::WantsWatch() const
{
    return opened_ && !gone_ && (watched_ || !waiting_.empty());
}

short ReportLog::WatchEvents() const
{
    return waiting_.empty() ? 0 : POLLOUT;
}

void ReportLog::ReaderGone()
{
    gone_ = true;
    waiting_.clear();
    held_ = 0;
}

bool ReportLog::Update(const Frame &frame)
{
    if (gone_)
        return false;
    Open();
    if (frame.view.text.empty() && !frame.box.up)
        return true;
    std::string text = FrameText(frame);
    if (text == last_)
        return true;
    last_ = text;
    held_ += text.size();
    waiting_.push_back({std::move(text), 0});
    Drop();
    return Flush();
}

// Past the bound, the oldest reports not yet begun go, the newest always
// stays: a reader that comes back reads how the battery stands now.
void ReportLog::Drop()
{
    size_t first = started_ ? 1 : 0;
    while (held_ > kMaxHeld && waiting_.size() > first + 1) {
        Waiting &gone = waiting_[first];
        waiting_[first + 1].leftOutBefore += gone.leftOutBefore + 1;
        held_ -= gone.text.size();
        waiting_.erase(waiting_.begin() + ptrdiff_t(first));
    }
}

ssize_t ReportLog::WriteSome(const char *data, size_t size)
{
    if (socket_)
        return send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (gated_) {
        // Room for PIPE_BUF bytes, which then go without waiting; a reader
        // gone or an error makes the write fail at once.
        pollfd out{fd_, POLLOUT, 0};
        if (poll(&out, 1, 0) != 1) {
            errno = EAGAIN;
            return -1;
        }
        size = std::min(size, size_t(PIPE_BUF));
    }
    return write(fd_, data, size);
}

bool ReportLog::Flush()
{
    while (!gone_ && !waiting_.empty()) {
        Waiting &next = waiting_.front();
        if (!started_) {
            started_ = true;
            if (unsigned n = next.leftOutBefore) {
                std::string note = "(" + std::to_string(n) + (n == 1 ? " report" : " reports") +
                                   " left out: the output took none)\n\n";
                held_ += note.size();
                next.text.insert(0, note);
                next.leftOutBefore = 0;
            }
        }
        ssize_t n = WriteSome(next.text.data() + begun_, next.text.size() - begun_);
        if (n > 0) {
            begun_ += size_t(n);
            if (begun_ == next.text.size()) {
                held_ -= next.text.size();
                waiting_.pop_front();
                begun_ = 0;
                started_ = false;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true; // the rest once the loop sees room
        } else {
            // EIO for a write that took nothing and gave no reason.
            error_ = n == 0 ? EIO : errno == EPIPE ? 0 : errno;
            ReaderGone();
            return false;
        }
    }
    return !gone_;
}

} // namespace platform::terminal
