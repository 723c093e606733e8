// Copies that hold their class but can't be reached: stopped, their socket
// gone or in the way, their lock file replaced.  A launch must find them all
// the same rather than run beside them, and say what it found.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "instance/published.h"

using namespace instance_test;
using platform::InstanceRegistry;

namespace {

const HWND kMain = Local(0x1000);

std::string LockPath(const std::string &privateDir)
{
    std::string socket = SocketPath(privateDir, u"cellora");
    return socket.substr(0, socket.size() - 5) + ".lock";
}

// What a later launch learns from raising the running copy it must find.
platform::RaisedCopy Launch()
{
    InstanceRegistry registry;
    EXPECT_TRUE(registry.Open()) << registry.Error();
    HWND found = registry.Find(u"cellora", u"Cellora 0.8");
    EXPECT_NE(found, nullptr);
    platform::RaisedCopy raised;
    EXPECT_TRUE(registry.Raise(found, &raised));
    return raised;
}

// SIGCONT on the way out, so that a stopped copy can be ended.
struct Resumes {
    pid_t pid;
    ~Resumes() { kill(pid, SIGCONT); }
};

TEST(Unanswered, ALiveCopyThatCantBeReachedIsFoundAndSaidToNotAnswer)
{
    const struct {
        const char *what;
        std::function<void(const std::string &privateDir, pid_t copy)> breakIt;
    } cases[] = {
        {"stopped", [](const std::string &, pid_t copy) { kill(copy, SIGSTOP); }},
        {"its socket deleted",
         [](const std::string &d, pid_t) { unlink(SocketPath(d, u"cellora").c_str()); }},
        {"a folder where its socket was",
         [](const std::string &d, pid_t) {
             unlink(SocketPath(d, u"cellora").c_str());
             mkdir(SocketPath(d, u"cellora").c_str(), 0700);
         }},
        {"stopped, its lock file replaced",
         [](const std::string &d, pid_t copy) {
             kill(copy, SIGSTOP);
             unlink(LockPath(d).c_str());
             close(open(LockPath(d).c_str(), O_CREAT | O_WRONLY, 0600));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempRuntimeDir dir;
        ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
        Resumes resumes{copy.Pid()};
        c.breakIt(dir.PrivateDir(), copy.Pid());
        platform::RaisedCopy raised = Launch();
        EXPECT_FALSE(raised.answered);
        EXPECT_EQ(raised.pid, copy.Pid());
        EXPECT_TRUE(copy.Raised().empty());
    }
}

// The running copy still listens; only the lock file is new.  Whoever takes
// the new lock must ask the copy that listens, not take its socket away.
TEST(Unanswered, ACopyWhoseLockFileWasReplacedIsStillRaised)
{
    TempRuntimeDir dir;
    ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    ASSERT_EQ(unlink(LockPath(dir.PrivateDir()).c_str()), 0);
    for (int launch = 0; launch < 2; ++launch)
        EXPECT_TRUE(Launch().answered);
    EXPECT_EQ(copy.Raised(), (std::vector<HWND>{kMain, kMain}));
}

// Something is in the way of the socket from the start: the first copy
// keeps the class and says it can't be reached; the next launch finds it.
TEST(Unanswered, ACopyThatCantBindItsSocketKeepsTheClassAndSaysSo)
{
    TempRuntimeDir dir;
    InstanceRegistry first;
    ASSERT_TRUE(first.Open()) << first.Error();
    std::string socket = SocketPath(dir.PrivateDir(), u"cellora");
    ASSERT_EQ(mkdir(socket.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((socket + "/kept").c_str(), 0700), 0);
    EXPECT_EQ(first.Find(u"cellora", u"Cellora 0.8"), nullptr);
    std::string notice = first.TakeNotice();
    EXPECT_NE(notice.find("can't answer other copies at " + socket + ": "), std::string::npos) << notice;
    EXPECT_EQ(first.TakeNotice(), "");
    first.Publish(kMain, u"cellora", u"Cellora 0.8");
    platform::RaisedCopy raised = Launch();
    EXPECT_FALSE(raised.answered);
    EXPECT_EQ(raised.pid, getpid());
}

// What the launch's user reads, from the registry as the hosts use it.
TEST(Unanswered, TheLaunchSaysWhatBecameOfTheRunningCopy)
{
    TempRuntimeDir dir;
    {
        ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
        Resumes resumes{copy.Pid()};
        kill(copy.Pid(), SIGSTOP);
        platform::PublishedWindows launch;
        launch.Open("cellora");
        HWND found = launch.Find(u"cellora", u"Cellora 0.8");
        std::string told;
        EXPECT_TRUE(launch.Raise(found, told));
        EXPECT_EQ(told, "cellora: the running copy (process " + std::to_string(copy.Pid()) +
                            ") does not answer; not starting another");
    }
    {
        ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
        platform::PublishedWindows launch;
        launch.Open("cellora");
        HWND found = launch.Find(u"cellora", u"Cellora 0.8");
        pid_t pid = copy.Pid();
        copy.Kill(); // between the launch's find and its raise
        std::string told;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(launch.Raise(found, told));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "cellora: the running copy (process " + std::to_string(pid) +
                      ") closed before it could be brought to the front; start cellora again\n");
        EXPECT_EQ(told, "");
    }
    {
        std::string socket = SocketPath(dir.PrivateDir(), u"cellora");
        unlink(socket.c_str()); // the killed copy's
        ASSERT_EQ(mkdir(socket.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((socket + "/kept").c_str(), 0700), 0);
        platform::PublishedWindows first;
        first.Open("cellora");
        testing::internal::CaptureStderr();
        EXPECT_EQ(first.Find(u"cellora", u"Cellora 0.8"), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "cellora: can't answer other copies at " + socket + ": " + std::strerror(EADDRINUSE) +
                      "; they will find this copy but can't bring it forward\n");
    }
}

} // namespace
