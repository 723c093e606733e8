// The kernel's own folder, as the program reads it, against a fake sysfs:
// umockdev's test bed, which its preloaded library puts in place of /sys
// (and which says it is sysfs), so that the reader keeps its files, reads
// the count of device events from /sys/kernel/uevent_seqnum and drops the
// kept files of a device that went away.  The program re-runs itself under
// umockdev-wrapper when it isn't preloaded yet, and skips its tests, saying
// why, when umockdev isn't there.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <umockdev.h>

#include "battery/power_reading.h"
#include "battery/sysfs_power.h"
#include "supply_tree.h"

// The kernel fails a read of a removed device's attribute with ENODEV;
// the test bed's files, once removed, read their old bytes still.  So here
// a read of a file removed from its folder fails as the kernel's would.
extern "C" ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) {
        errno = ENODEV;
        return -1;
    }
    return syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace {

constexpr const char *kFolder = "/sys/class/power_supply";
constexpr const char *kTried = "CELLORA_UMOCKDEV_TRIED";
// Past the time a battery away keeps its level.
constexpr uint64_t kLater = platform::battery::LastGood::kKeepGoneMs + 1;

std::string g_noUmockdev;  // why the tests are skipped, when they are

bool Preloaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("libumockdev-preload") != std::string::npos;
}

class FakeSysfs : public testing::Test {
protected:
    void SetUp() override
    {
        if (!g_noUmockdev.empty())
            GTEST_SKIP() << g_noUmockdev;
        testbed_ = umockdev_testbed_new();
        gchar *root = umockdev_testbed_get_root_dir(testbed_);
        root_ = root;
        g_free(root);
        std::filesystem::create_directories(root_ + "/sys/kernel");
        MoveCount();
        Add("AC", {"type", "Mains\n", "online", "0\n"});
        Add("BAT0", {"type", "Battery\n", "status", "Discharging\n", "capacity", "77\n"});
        // Made as the program makes it, once the class is there.
        reader_ = std::make_unique<platform::PowerSupplyReader>(kFolder);
    }

    void TearDown() override
    {
        if (testbed_)
            g_object_unref(testbed_);
    }

    // A device of the class, with its attributes: names and values by turns.
    void Add(const char *name, std::vector<const char *> attributes)
    {
        attributes.push_back(nullptr);
        const gchar *properties[] = {"POWER_SUPPLY_NAME", name, nullptr};
        gchar *path = umockdev_testbed_add_devicev(testbed_, "power_supply", name, nullptr,
                                                   const_cast<gchar **>(attributes.data()),
                                                   const_cast<gchar **>(properties));
        ASSERT_NE(path, nullptr);
        g_free(path);
    }

    void Remove(const char *name)
    {
        umockdev_testbed_remove_device(testbed_, (std::string("/sys/devices/") + name).c_str());
    }

    // Rewritten in place, as the kernel's values change.
    void Set(const char *name, const char *attribute, const char *value)
    {
        std::ofstream(root_ + "/sys/devices/" + name + "/" + attribute) << value;
    }

    // A device came or went somewhere.
    void MoveCount() { std::ofstream(root_ + "/sys/kernel/uevent_seqnum") << ++events_ << "\n"; }

    SYSTEM_POWER_STATUS_EX Read(uint64_t nowMs)
    {
        SYSTEM_POWER_STATUS_EX status;
        std::memset(&status, 0x5A, sizeof status);
        reader_->Read(status, nowMs);
        return status;
    }

    UMockdevTestbed *testbed_ = nullptr;
    std::string root_;
    int events_ = 0;
    std::unique_ptr<platform::PowerSupplyReader> reader_;
};

TEST_F(FakeSysfs, FilesAreKeptAndReadAnew)
{
    EXPECT_EQ(Read(0).BatteryLifePercent, 77);
    int kept = battery_test::OpenUnder(root_);
    EXPECT_GT(kept, 0);
    Set("BAT0", "capacity", "76\n");
    Set("AC", "online", "1\n");
    SYSTEM_POWER_STATUS_EX status = Read(1);
    EXPECT_EQ(status.BatteryLifePercent, 76);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
    EXPECT_EQ(battery_test::OpenUnder(root_), kept);
}

TEST_F(FakeSysfs, SuppliesComeAndGoWithTheCount)
{
    EXPECT_EQ(Read(0).BatteryLifePercent, 77);
    Add("BAT1", {"type", "Battery\n", "status", "Discharging\n", "capacity", "33\n"});
    // Until the count moves, the list isn't looked at.
    EXPECT_EQ(Read(1).BatteryLifePercent, 77);
    MoveCount();
    EXPECT_EQ(Read(2).BatteryLifePercent, 55);
    Remove("BAT1");
    MoveCount();
    // Away for a moment it keeps its level; then it is gone.
    EXPECT_EQ(Read(3).BatteryLifePercent, 55);
    EXPECT_EQ(Read(3 + kLater).BatteryLifePercent, 77);
}

// A battery removed and made again before the count is read again: its
// kept files fail with ENODEV, and the folder is read afresh.
TEST_F(FakeSysfs, DeviceGoneUnderTheKeptFiles)
{
    EXPECT_EQ(Read(0).BatteryLifePercent, 77);
    Remove("BAT0");
    Add("BAT0", {"type", "Battery\n", "status", "Discharging\n", "capacity", "60\n"});
    EXPECT_EQ(Read(1).BatteryLifePercent, 60);
    EXPECT_EQ(Read(2).BatteryLifePercent, 60);
}

} // namespace

int main(int argc, char **argv)
{
    if (!Preloaded()) {
        if (!std::getenv(kTried)) {
            // The fake sysfs is reached only through its preloaded library:
            // run again under it.  AddressSanitizer wants its own library
            // first, which it needn't be for what is read here.
            setenv(kTried, "1", 1);
            const char *asan = std::getenv("ASAN_OPTIONS");
            std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
            setenv("ASAN_OPTIONS", options.c_str(), 1);
            std::vector<char *> args = {const_cast<char *>("umockdev-wrapper")};
            args.insert(args.end(), argv, argv + argc);
            args.push_back(nullptr);
            execvp(args[0], args.data());
            g_noUmockdev = std::string("umockdev-wrapper can't be run (") + std::strerror(errno)
                           + "): the umockdev package is not installed";
        } else {
            g_noUmockdev = "umockdev-wrapper did not preload libumockdev-preload: the umockdev package is not installed";
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
