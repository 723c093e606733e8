// What the user is told on standard error: now, or held while a screen
// covers the terminal or standard error takes nothing, and said at the close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "desktop/desktop.h"

namespace {

// Standard error as a pipe of the test's, for as long as it lives.
class ErrorPipe {
public:
    ErrorPipe()
    {
        fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        EXPECT_EQ(pipe2(fds_, O_NONBLOCK), 0);
        dup2(fds_[1], STDERR_FILENO);
    }
    ~ErrorPipe()
    {
        fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(fds_[0]);
        close(fds_[1]);
    }
    std::string Read()
    {
        fflush(stderr);
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = read(fds_[0], buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        return text;
    }
    // Fills the pipe, so that it takes nothing more.
    void Fill()
    {
        std::string block(4096, 'x');
        while (write(fds_[1], block.data(), block.size()) > 0) {
        }
    }

private:
    int saved_ = -1;
    int fds_[2] = {-1, -1};
};

TEST(Tell, SaidNowOrHeldUnderAScreenAndSaidAtTheClose)
{
    ErrorPipe err;
    platform::Desktop desktop("test");
    bool screen = false;
    desktop.holdTold = [&] { return screen; };
    desktop.Tell("one");
    EXPECT_EQ(err.Read(), "one\n");
    screen = true;
    desktop.Tell("two");
    EXPECT_EQ(err.Read(), "");
    screen = false;
    desktop.Tell("three"); // behind the one held, not before it
    EXPECT_EQ(err.Read(), "");
    desktop.TellAgainFirst("one");
    desktop.Close();
    EXPECT_EQ(err.Read(), "one\ntwo\nthree\n");
}

TEST(Tell, AStandardErrorThatTakesNothingNeverHoldsTheCaller)
{
    ErrorPipe err;
    platform::Desktop desktop("test");
    err.Fill();
    desktop.Tell("held");
    desktop.Close(); // still full: dropped, not waited for
    EXPECT_EQ(err.Read().find("held"), std::string::npos);
    platform::Desktop later("test");
    later.Tell("said");
    EXPECT_EQ(err.Read(), "said\n");
}

} // namespace
