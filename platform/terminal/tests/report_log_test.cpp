// The log's reports into a real pipe whose reader stops and comes back: none
// waits in a write, none is written twice or out of order, and what waits
// for a reader that reads nothing stays bounded, the oldest left out with a
// line that says so.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "text/utf.h"
#include "../report_log.h"

namespace {

using platform::Frame;
using platform::terminal::ReportLog;

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe()
    {
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        // One page: full after the first few reports.
        fcntl(fds[1], F_SETPIPE_SZ, 4096);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    std::string ReadAll()
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, size_t(n));
        return out;
    }
};

Frame Report(int n)
{
    Frame frame;
    frame.window = reinterpret_cast<HWND>(1);
    // About the size of a real report.
    std::string text = "report " + std::to_string(n) + "\n" + std::string(300, 'x');
    frame.view.text = platform::FromUtf8(text);
    return frame;
}

std::string ReportText(int n)
{
    return "report " + std::to_string(n) + "\n" + std::string(300, 'x') + "\n\n";
}

TEST(ReportLog, WaitsForTheReaderInOrderWithoutBlocking)
{
    Pipe p;
    ReportLog log(p.fds[1]);
    // Enough to fill the pipe several times over, though not the bound.
    const int kCount = 40;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(log.Update(Report(i)));
    EXPECT_GT(log.Held(), 0u);
    EXPECT_EQ(log.WatchEvents() & 0x4 /* POLLOUT */, 0x4);
    // The same report again is not written again.
    ASSERT_TRUE(log.Update(Report(kCount - 1)));

    std::string got;
    for (int rounds = 0; rounds < 100 && log.Held() > 0; ++rounds) {
        got += p.ReadAll();
        ASSERT_TRUE(log.Flush());
    }
    got += p.ReadAll();
    EXPECT_EQ(log.Held(), 0u);
    EXPECT_EQ(log.WatchEvents(), 0);
    std::string want;
    for (int i = 0; i < kCount; ++i)
        want += ReportText(i);
    EXPECT_EQ(got, want);
}

TEST(ReportLog, ReaderThatReadsNothingHoldsBoundedMemory)
{
    Pipe p;
    ReportLog log(p.fds[1]);
    const int kCount = 2000; // about 600 KB of reports
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(log.Update(Report(i)));
        ASSERT_LE(log.Held(), ReportLog::kMaxHeld + ReportText(i).size());
    }
    std::string got;
    for (int rounds = 0; rounds < 1000 && log.Held() > 0; ++rounds) {
        got += p.ReadAll();
        ASSERT_TRUE(log.Flush());
    }
    got += p.ReadAll();
    // The first reports, as far as the pipe and the one begun took them;
    // then a line for those left out; then the newest, to the last.
    EXPECT_EQ(got.rfind(ReportText(0), 0), 0u);
    size_t note = got.find(" reports left out: the output took none)\n\n");
    ASSERT_NE(note, std::string::npos) << got.substr(0, 2000);
    int first = 0;
    while (got.compare(0, ReportText(first).size(), ReportText(first)) == 0 && first < kCount)
        got.erase(0, ReportText(first++).size());
    unsigned leftOut = unsigned(std::stoul(got.substr(1)));
    got.erase(0, got.find("\n\n") + 2);
    std::string want;
    for (int i = first + int(leftOut); i < kCount; ++i)
        want += ReportText(i);
    EXPECT_EQ(got, want);
    EXPECT_GT(leftOut, 0u);
    // Not many more left out than the bound asks: what is kept fills it,
    // short of a report begun and one that didn't fit.
    EXPECT_GE(want.size(), ReportLog::kMaxHeld - 2 * ReportText(0).size());
}

TEST(ReportLog, ReaderGoneEndsItQuietly)
{
    Pipe p;
    ReportLog log(p.fds[1]);
    // As the program has it: a closed pipe is a failed write.
    signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(log.Update(Report(0)));
    close(p.fds[0]);
    p.fds[0] = -1;
    EXPECT_FALSE(log.Update(Report(1)));
    EXPECT_TRUE(log.Gone());
    EXPECT_EQ(log.Error(), 0);
    EXPECT_FALSE(log.WantsWatch());
}

} // namespace
