// Fuzz target for the power-supply reader.  The input holds attribute
// values separated by NUL bytes; the n-th value is written to the n-th file
// of a fixed set of supplies (a charger, a USB port and two batteries), and
// files past the end of the input are left out.  The reader must never
// crash and must only report values the platform defines.
//
// Build with: clang++ -std=c++20 -fsanitize=fuzzer,address,undefined
//   -I<platform folder> power_fuzz.cpp ../sysfs_power.cpp
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "battery/sysfs_power.h"

namespace {

const char *const kSupplies[] = {"AC", "usb", "BAT0", "BAT1"};

const char *const kFiles[] = {
    "AC/type",
    "AC/online",
    "usb/type",
    "usb/online",
    "usb/scope",
    "BAT0/type",
    "BAT0/status",
    "BAT0/capacity",
    "BAT0/present",
    "BAT0/scope",
    "BAT0/energy_now",
    "BAT0/energy_full",
    "BAT0/capacity_level",
    "BAT0/time_to_empty_now",
    "BAT1/type",
    "BAT1/status",
    "BAT1/capacity",
    "BAT1/present",
    "BAT1/charge_now",
    "BAT1/charge_full",
    "BAT1/energy_now",
    "BAT1/energy_full",
    "BAT1/capacity_level",
    "BAT1/time_to_empty_now",
};

std::string g_root;

void RemoveTree()
{
    for (const char *file : kFiles)
        unlink((g_root + "/" + file).c_str());
    for (const char *supply : kSupplies)
        rmdir((g_root + "/" + supply).c_str());
    rmdir(g_root.c_str());
}

const std::string &Root()
{
    if (g_root.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cellora-power-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_root = pattern;
        for (const char *supply : kSupplies)
            mkdir((g_root + "/" + supply).c_str(), 0700);
        std::atexit(RemoveTree);
    }
    return g_root;
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0)
            std::abort();
        data += n;
        size -= static_cast<size_t>(n);
    }
    close(fd);
}

bool ValidFlag(BYTE flag)
{
    if (flag == BATTERY_FLAG_UNKNOWN || flag == BATTERY_FLAG_NO_BATTERY)
        return true;
    const BYTE levels = BATTERY_FLAG_HIGH | BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL;
    if (flag & ~(levels | BATTERY_FLAG_CHARGING))
        return false;
    if ((flag & BATTERY_FLAG_HIGH) && (flag & (BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL)))
        return false;
    // Critical is always low as well.
    return !(flag & BATTERY_FLAG_CRITICAL) || (flag & BATTERY_FLAG_LOW);
}

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &root = Root();
    size_t at = 0;
    for (const char *file : kFiles) {
        std::string path = root + "/" + file;
        if (at > size) {
            unlink(path.c_str());
            continue;
        }
        const void *end = std::memchr(data + at, 0, size - at);
        size_t length = end ? static_cast<size_t>(static_cast<const uint8_t *>(end) - (data + at)) : size - at;
        WriteFile(path, data + at, length);
        at += length + 1;
    }

    SYSTEM_POWER_STATUS_EX status;
    std::memset(&status, 0x5A, sizeof status);
    platform::ReadPowerSupplies(root.c_str(), status);

    // One reader kept from input to input, as the program keeps it from
    // minute to minute: whatever the files became, it tells the charger
    // state a fresh read tells, and no battery where it finds none; only a
    // battery's level may be the last good one.
    static platform::PowerSupplyReader kept(root.c_str());
    SYSTEM_POWER_STATUS_EX again;
    kept.Read(again);
    Check(again.ACLineStatus == status.ACLineStatus);
    Check((again.BatteryFlag == BATTERY_FLAG_NO_BATTERY) == (status.BatteryFlag == BATTERY_FLAG_NO_BATTERY));
    Check(status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN || again.BatteryLifePercent != BATTERY_PERCENTAGE_UNKNOWN);
    Check(again.BatteryLifeTime == status.BatteryLifeTime);

    Check(status.ACLineStatus == AC_LINE_OFFLINE || status.ACLineStatus == AC_LINE_ONLINE
          || status.ACLineStatus == AC_LINE_UNKNOWN);
    Check(status.BatteryLifePercent <= 100 || status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN);
    Check(ValidFlag(status.BatteryFlag));
    Check(status.BatteryFlag != BATTERY_FLAG_NO_BATTERY
          || status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN);
    Check(status.BatteryLifeTime == BATTERY_LIFE_UNKNOWN || status.ACLineStatus != AC_LINE_ONLINE);
    Check(status.BatteryFullLifeTime == BATTERY_LIFE_UNKNOWN);
    Check(status.Reserved1 == 0 && status.Reserved2 == 0 && status.Reserved3 == 0);
    Check(status.BackupBatteryFlag == BATTERY_FLAG_UNKNOWN);
    Check(status.BackupBatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN);
    Check(status.BackupBatteryLifeTime == BATTERY_LIFE_UNKNOWN);
    Check(status.BackupBatteryFullLifeTime == BATTERY_LIFE_UNKNOWN);
    return 0;
}
