// A copy's life: what a dead copy leaves behind, and launches that race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

using namespace instance_test;
using platform::SingleCopy;

namespace {

const HWND kMain = Local(0x1000);

TEST(Lifetime, CopyKilledOutrightLeavesNothingThatBlocks)
{
    TempRuntimeDir dir;
    HWND oldToken;
    {
        ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
        SingleCopy asker("cellora");
        ASSERT_TRUE(asker.Open());
        oldToken = asker.Find(u"cellora", u"Cellora 0.8");
        ASSERT_NE(oldToken, nullptr);
        copy.Kill();
        // Its socket file is still there: the next start must see through it.
        EXPECT_TRUE(std::filesystem::exists(SocketPath(dir.PrivateDir(), u"cellora")));
        EXPECT_FALSE(asker.Raise(oldToken));
    }

    std::vector<HWND> raised;
    SingleCopy next("cellora");
    ASSERT_TRUE(next.Open([&](HWND local, std::string &) {
        raised.push_back(local);
        return true;
    }));
    EXPECT_EQ(next.Find(u"cellora", u"Cellora 0.8"), nullptr);
    next.Created(kMain, u"cellora", u"Cellora 0.8");
    // ...and it now answers in its place.
    pid_t asker = fork();
    ASSERT_GE(asker, 0);
    if (asker == 0) {
        SingleCopy launch("cellora");
        HWND found = launch.Open() ? launch.Find(u"cellora", u"Cellora 0.8") : nullptr;
        _exit(found && launch.Raise(found) ? 0 : 1);
    }
    int status = 0;
    for (int i = 0; i < 200 && waitpid(asker, &status, WNOHANG) == 0; ++i) {
        pollfd p{next.Fd(), POLLIN, 0};
        if (poll(&p, 1, 50) > 0)
            next.Serve();
    }
    if (waitpid(asker, &status, WNOHANG) == 0) {
        kill(asker, SIGKILL);
        waitpid(asker, &status, 0);
        FAIL() << "the second launch hung";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(raised, std::vector<HWND>{kMain});
}

std::vector<std::string> Contents(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy that ends takes its lock file and socket with it: a folder in /tmp
// would otherwise fill with them.
TEST(Lifetime, ACopyThatEndsLeavesAnEmptyFolder)
{
    const struct {
        const char *what;
        void (*run)(SingleCopy &copy);
    } cases[] = {
        {"its window destroyed",
         [](SingleCopy &c) {
             c.Find(u"cellora", u"Cellora 0.8");
             c.Created(kMain, u"cellora", u"Cellora 0.8");
             c.Destroyed(kMain);
         }},
        {"closed with its window up",
         [](SingleCopy &c) {
             c.Find(u"cellora", u"Cellora 0.8");
             c.Created(kMain, u"cellora", u"Cellora 0.8");
             c.Close();
         }},
        {"ended before its window was made", [](SingleCopy &c) { c.Find(u"cellora", u"Cellora 0.8"); }},
        {"two classes, ended with them up",
         [](SingleCopy &c) {
             c.Created(kMain, u"cellora", u"Cellora 0.8");
             c.Created(Local(0x2000), u"other", u"Other");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempRuntimeDir dir;
        {
            SingleCopy copy("cellora");
            ASSERT_TRUE(copy.Open());
            c.run(copy);
        }
        EXPECT_EQ(Contents(dir.PrivateDir()), std::vector<std::string>{});
    }
}

// What stands in the lock file's place when the copy ends is not its own,
// and stays as it is.
TEST(Lifetime, ALockFileThatIsNoLongerTheCopysOwnStays)
{
    const struct {
        const char *what;
        void (*replace)(const std::string &lock, const std::string &scratch);
    } cases[] = {
        {"another file",
         [](const std::string &lock, const std::string &) {
             unlink(lock.c_str());
             close(open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
         }},
        {"a symbolic link",
         [](const std::string &lock, const std::string &scratch) {
             unlink(lock.c_str());
             (void)!symlink(scratch.c_str(), lock.c_str());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempRuntimeDir dir;
        std::string scratch = dir.Path() + "/elsewhere";
        close(open(scratch.c_str(), O_CREAT | O_WRONLY, 0600));
        std::string lock;
        {
            SingleCopy copy("cellora");
            ASSERT_TRUE(copy.Open());
            copy.Created(kMain, u"cellora", u"Cellora 0.8");
            std::string socket = SocketPath(dir.PrivateDir(), u"cellora");
            lock = socket.substr(0, socket.size() - 5) + ".lock";
            ASSERT_TRUE(std::filesystem::exists(lock));
            c.replace(lock, scratch);
        }
        struct stat st;
        EXPECT_EQ(lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(lstat(scratch.c_str(), &st), 0);
    }
}

// Copies that come and go at once, each ending as soon as it has its
// window: the one that removes its lock file as it ends must never let two
// copies answer at the same time.  Each tells when it answers and, before it
// lets go, when it stops; the two tellings of any one copy must never have
// another copy's between them.
TEST(Lifetime, CopiesThatComeAndGoNeverAnswerTwoAtATime)
{
    TempRuntimeDir dir;
    constexpr int kCopies = 8, kRounds = 100;
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kCopies; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(told[0]);
            for (int round = 0; round < kRounds; ++round) {
                SingleCopy copy("cellora");
                copy.tell = [](const std::string &) {};
                if (!copy.Open())
                    _exit(2);
                if (copy.Find(u"cellora", u"Cellora 0.8"))
                    continue;
                char answers[2] = {'O', char('a' + i)}, stops[2] = {'E', char('a' + i)};
                if (write(told[1], answers, 2) != 2)
                    _exit(3);
                copy.Created(kMain, u"cellora", u"Cellora 0.8");
                if (write(told[1], stops, 2) != 2)
                    _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    close(told[1]);
    std::string events;
    char buffer[256];
    for (ssize_t n; (n = read(told[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        events.append(buffer, n > 0 ? size_t(n) : 0);
    close(told[0]);
    for (pid_t pid : children) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int answering = 0, most = 0;
    for (size_t i = 0; i + 1 < events.size(); i += 2) {
        answering += events[i] == 'O' ? 1 : -1;
        most = std::max(most, answering);
    }
    EXPECT_EQ(most, 1) << events;
}

// The first launch has searched (and so answers for the class) but has no
// window yet; a second launch that asks meanwhile waits for it.
TEST(Lifetime, ACopyStillStartingIsWaitedFor)
{
    TempRuntimeDir dir;
    SingleCopy first("cellora");
    ASSERT_TRUE(first.Open());
    ASSERT_EQ(first.Find(u"cellora", u"Cellora 0.8"), nullptr);

    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        SingleCopy launch("cellora");
        _exit(launch.Open() && launch.Find(u"cellora", u"Cellora 0.8") ? 0 : 1);
    }
    auto serve = [&] {
        pollfd p{first.Fd(), POLLIN, 0};
        return poll(&p, 1, 50) > 0 ? first.Serve() : 0;
    };
    // Keep answering "still starting" until it has asked a few times: a
    // launch that took that for "no copy" would be gone by then...
    int status = 0;
    bool exited = false;
    int answered = 0;
    for (int i = 0; i < 400 && answered < 3 && !exited; ++i) {
        answered += serve();
        exited = waitpid(second, &status, WNOHANG) != 0;
    }
    EXPECT_FALSE(exited);
    first.Created(kMain, u"cellora", u"Cellora 0.8");
    // ...and once the window exists it finds it.
    for (int i = 0; i < 200 && !exited; ++i) {
        serve();
        exited = waitpid(second, &status, WNOHANG) != 0;
    }
    if (!exited) {
        kill(second, SIGKILL);
        waitpid(second, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Launches that start at the same instant: each searches and, finding
// nothing, publishes its window and serves.  Exactly one may be left.
TEST(Lifetime, LaunchesAtTheSameInstantLeaveExactlyOneCopy)
{
    TempRuntimeDir dir;
    constexpr int kLaunches = 6;
    int go[2], results[2], stop[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(stop), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kLaunches; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(go[1]);
            close(results[0]);
            close(stop[1]);
            SingleCopy copy("cellora");
            if (!copy.Open([](HWND, std::string &) { return true; }))
                _exit(2);
            char byte;
            while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            if (copy.Find(u"cellora", u"Cellora 0.8")) {
                char found = 'F';
                _exit(write(results[1], &found, 1) == 1 ? 0 : 3);
            }
            copy.Created(Local(0x1000 + 16 * i), u"cellora", u"Cellora 0.8");
            char owner = 'O';
            if (write(results[1], &owner, 1) != 1)
                _exit(3);
            ServeUntil(copy, stop[0]);
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(results[1]);
    close(stop[0]);
    close(go[1]); // everyone starts now

    std::string outcome;
    while (outcome.size() < kLaunches) {
        pollfd p{results[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        char byte;
        if (read(results[0], &byte, 1) != 1)
            break;
        outcome += byte;
    }
    close(stop[1]);
    for (pid_t pid : children) {
        if (outcome.size() < kLaunches)
            kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(results[0]);
    ASSERT_EQ(outcome.size(), size_t(kLaunches)) << outcome;
    EXPECT_EQ(std::count(outcome.begin(), outcome.end(), 'O'), 1) << outcome;
}

} // namespace
