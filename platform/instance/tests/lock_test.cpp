// A lock file that can't be opened: made a folder or a symbolic link, its
// mode 000, on a read-only mount (the same path as no inodes left).  A
// running copy still answers on its socket and must be found there; with
// none, the launch runs, saying that it is not checking for another copy.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

using namespace instance_test;

namespace {

const HWND kMain = Local(0x1000);

std::string LockPath(const std::string &privateDir)
{
    std::string socket = SocketPath(privateDir, u"cellora");
    return socket.substr(0, socket.size() - 5) + ".lock";
}

// Root passes file permissions by these capabilities: without them it
// meets mode 000 as anyone does.
bool WithoutPermissionOverride(const std::string &)
{
    if (geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

bool WriteFile(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    return written;
}

// A mount namespace of this process's own: for anyone but root inside a
// user namespace in which it keeps its own ids.
bool OwnMounts()
{
    if (geteuid() == 0)
        return unshare(CLONE_NEWNS) == 0;
    std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteFile("/proc/self/setgroups", "deny") &&
           WriteFile("/proc/self/uid_map", uid + " " + uid + " 1") &&
           WriteFile("/proc/self/gid_map", gid + " " + gid + " 1");
}

// The private folder mounted read-only, in a mount namespace of this
// process's own.
bool ReadOnlyFolder(const std::string &privateDir)
{
    return OwnMounts() && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(privateDir.c_str(), privateDir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, privateDir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

struct Launched {
    bool ran = false;   // false: the process could not be put in that state
    bool found = false;
    std::vector<std::string> told;
};

// A launch in a child process that is first put in a state by setUp: it
// searches for the running copy and raises what it finds.
Launched LaunchInChild(const std::string &privateDir, bool (*setUp)(const std::string &))
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (setUp && !setUp(privateDir))
            _exit(77);
        std::vector<std::string> told;
        platform::SingleCopy launch("cellora");
        KeepTold(launch, told);
        bool found = false;
        if (launch.Open()) {
            HWND window = launch.Find(u"cellora", u"Cellora 0.8");
            found = window && launch.Raise(window);
        }
        std::string lines;
        for (const std::string &line : told)
            lines += line + "\n";
        bool written = write(out[1], lines.data(), lines.size()) == ssize_t(lines.size());
        _exit(written ? (found ? 0 : 1) : 2);
    }
    close(out[1]);
    std::string lines;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        lines.append(buffer, n > 0 ? size_t(n) : 0);
    close(out[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    Launched launched;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 2)
        return launched;
    launched.ran = true;
    launched.found = WEXITSTATUS(status) == 0;
    for (size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
        launched.told.push_back(lines.substr(start, end - start));
    return launched;
}

struct Broken {
    const char *what;
    void (*breakIt)(const std::string &lock, const std::string &scratch);
    bool (*setUp)(const std::string &privateDir); // the launch's process
    const char *why;                              // as the launch says it
    const char *skipUnless;                       // why setUp may not be had
};

void PrintTo(const Broken &broken, std::ostream *out) { *out << broken.what; }

class LockTest : public ::testing::TestWithParam<Broken> {
protected:
    TempRuntimeDir dir;
    std::string lock = LockPath(dir.PrivateDir());
    std::string scratch = dir.Path() + "/elsewhere";

    Launched Launch()
    {
        Launched launched = LaunchInChild(dir.PrivateDir(), GetParam().setUp);
        if (!launched.ran)
            ADD_FAILURE() << "the launch could not be set up";
        return launched;
    }
    void SetUp() override
    {
        // Tried once in a throwaway process: where this machine can't give
        // the launch that state, there is nothing to test.
        ASSERT_EQ(mkdir(dir.PrivateDir().c_str(), 0700), 0);
        if (GetParam().setUp) {
            pid_t pid = fork();
            if (pid == 0)
                _exit(GetParam().setUp(dir.PrivateDir()) ? 0 : 1);
            int status = -1;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                GTEST_SKIP() << GetParam().skipUnless;
        }
    }
};

TEST_P(LockTest, TheRunningCopyIsStillFoundOnItsSocket)
{
    ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    GetParam().breakIt(lock, scratch);
    Launched launched = Launch();
    EXPECT_TRUE(launched.found);
    ASSERT_EQ(launched.told.size(), 1u);
    EXPECT_EQ(launched.told[0], "cellora: Cellora 0.8 is already running (process " + std::to_string(copy.Pid()) +
                                    "); brought it to the front");
    EXPECT_EQ(copy.Raised(), std::vector<HWND>{kMain});
}

TEST_P(LockTest, WithNoCopyThereTheLaunchSaysItIsNotChecking)
{
    GetParam().breakIt(lock, scratch);
    Launched launched = Launch();
    EXPECT_FALSE(launched.found);
    EXPECT_EQ(launched.told,
              std::vector<std::string>{"cellora: " + lock + ": " + GetParam().why + "; not checking for another copy"});
}

// Said once, though its window then finds the lock broken too.
TEST(LockOnce, ACopyThatIsNotCheckingSaysSoOnce)
{
    TempRuntimeDir dir;
    ASSERT_EQ(mkdir(dir.PrivateDir().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(LockPath(dir.PrivateDir()).c_str(), 0700), 0);
    platform::SingleCopy copy("cellora");
    std::vector<std::string> told;
    KeepTold(copy, told);
    ASSERT_TRUE(copy.Open());
    EXPECT_EQ(copy.Find(u"cellora", u"Cellora 0.8"), nullptr);
    copy.Created(kMain, u"cellora", u"Cellora 0.8");
    EXPECT_EQ(copy.Find(u"cellora", u"Cellora 0.8"), nullptr);
    EXPECT_EQ(told.size(), 1u);
}

const Broken kBroken[] = {
    {"Folder",
     [](const std::string &lock, const std::string &) {
         unlink(lock.c_str());
         mkdir(lock.c_str(), 0700);
     },
     nullptr, "is a folder, not a lock file", ""},
    {"SymbolicLink",
     [](const std::string &lock, const std::string &scratch) {
         close(open(scratch.c_str(), O_CREAT | O_WRONLY, 0600));
         unlink(lock.c_str());
         (void)!symlink(scratch.c_str(), lock.c_str());
     },
     nullptr, "is a symbolic link, not our own file", ""},
    {"NamedPipe",
     [](const std::string &lock, const std::string &) {
         unlink(lock.c_str());
         mkfifo(lock.c_str(), 0600);
     },
     nullptr, "is not a plain file, not a lock file", ""},
    {"Mode000",
     [](const std::string &lock, const std::string &) {
         close(open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
         chmod(lock.c_str(), 0);
     },
     WithoutPermissionOverride, "cannot open: Permission denied",
     "root that can't drop CAP_DAC_OVERRIDE passes mode 000"},
    {"ReadOnlyMount", [](const std::string &, const std::string &) {}, ReadOnlyFolder,
     "cannot open: Read-only file system",
     "needs a mount namespace of its own (as root, or in a user namespace) to mount the folder read-only"},
};

INSTANTIATE_TEST_SUITE_P(Broken, LockTest, ::testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken> &info) { return std::string(info.param.what); });

} // namespace
