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

using namespace instance_test;
using platform::SingleCopy;

namespace {

const HWND kMain = Local(0x1000);

std::string LockPath(const std::string &privateDir)
{
    std::string socket = SocketPath(privateDir, u"cellora");
    return socket.substr(0, socket.size() - 5) + ".lock";
}

// What a later launch's user reads of a copy that is there but does not
// answer.
std::vector<std::string> DoesNotAnswer(pid_t pid)
{
    return {"cellora: the running copy (process " + std::to_string(pid) + ") does not answer; not starting another"};
}

bool BroughtForward(const std::vector<std::string> &told)
{
    return told.size() == 1 && told[0].find("; brought it to the front") != std::string::npos;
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
        EXPECT_EQ(LaunchAndRaise(), DoesNotAnswer(copy.Pid()));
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
        EXPECT_TRUE(BroughtForward(LaunchAndRaise()));
    EXPECT_EQ(copy.Raised(), (std::vector<HWND>{kMain, kMain}));
}

// Something is in the way of the socket from the start: the first copy
// keeps the class and says it can't be reached; the next launch finds it.
TEST(Unanswered, ACopyThatCantBindItsSocketKeepsTheClassAndSaysSo)
{
    TempRuntimeDir dir;
    SingleCopy first("cellora");
    std::vector<std::string> told;
    KeepTold(first, told);
    ASSERT_TRUE(first.Open()) << first.Error();
    std::string socket = SocketPath(dir.PrivateDir(), u"cellora");
    ASSERT_EQ(mkdir(socket.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((socket + "/kept").c_str(), 0700), 0);
    EXPECT_EQ(first.Find(u"cellora", u"Cellora 0.8"), nullptr);
    first.Created(kMain, u"cellora", u"Cellora 0.8"); // said once only
    EXPECT_EQ(told, std::vector<std::string>{"cellora: can't answer other copies at " + socket + ": " +
                                             std::strerror(EADDRINUSE) +
                                             "; they will find this copy but can't bring it forward"});
    EXPECT_EQ(LaunchAndRaise(), DoesNotAnswer(getpid()));
}

// A copy that ends between the launch's find and its raise.
TEST(Unanswered, ALaunchSaysTheRunningCopyClosedBeforeItCouldBeRaised)
{
    TempRuntimeDir dir;
    ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    SingleCopy launch("cellora");
    std::vector<std::string> told;
    KeepTold(launch, told);
    ASSERT_TRUE(launch.Open());
    HWND found = launch.Find(u"cellora", u"Cellora 0.8");
    pid_t pid = copy.Pid();
    copy.Kill();
    EXPECT_FALSE(launch.Raise(found));
    EXPECT_EQ(told, std::vector<std::string>{"cellora: the running copy (process " + std::to_string(pid) +
                                             ") closed before it could be brought to the front; start cellora "
                                             "again"});
}

// Without a tell of its own a copy says it all on standard error.
TEST(Unanswered, WhatACopyTellsGoesToStandardErrorByDefault)
{
    TempRuntimeDir dir;
    ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    Resumes resumes{copy.Pid()};
    kill(copy.Pid(), SIGSTOP);
    SingleCopy launch("cellora");
    ASSERT_TRUE(launch.Open());
    HWND found = launch.Find(u"cellora", u"Cellora 0.8");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(launch.Raise(found));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), DoesNotAnswer(copy.Pid())[0] + "\n");
}

} // namespace
