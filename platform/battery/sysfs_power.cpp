// The power status from the kernel's power-supply class: which folder is
// read, how its files are kept from one reading to the next, and what the
// first reading found.  How the supplies' values are combined is in
// power_reading.cpp.
#include "battery/sysfs_power.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <linux/magic.h>
#include <sys/vfs.h>

#include "battery/power_reading.h"
#include "battery/supply_files.h"
#include "power_status.h"

namespace platform {

using battery::LastGood;
using battery::ReadStatus;
using battery::SupplyFiles;

namespace {

constexpr const char *kDefaultFolder = "/sys/class/power_supply";
// The kernel's count of device events: it moves whenever a supply comes or
// goes.
constexpr const char *kEventCount = "/sys/kernel/uevent_seqnum";

void SetUnknown(SYSTEM_POWER_STATUS_EX &status)
{
    status = UnknownPowerStatus();
}

// One reading of the folder; false when it couldn't be read, with errno
// telling why.  What was read well before still tells a battery's level
// when the folder can't be read: for a moment, or for as long as there are
// no descriptors to read it with.
bool Read(SupplyFiles &files, LastGood *lastGood, uint64_t nowMs, SYSTEM_POWER_STATUS_EX &status)
{
    bool read = files.Update();
    int error = errno;
    ReadStatus(files, lastGood, nowMs, status);
    // A supply went away under the kept files: read the folder as it is now.
    if (read && files.Lost()) {
        read = files.Reload();
        error = errno;
        ReadStatus(files, lastGood, nowMs, status);
    }
    files.Done();
    errno = error;
    return read;
}

uint64_t MonotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

} // namespace

const char *PowerSupplyFolder()
{
    const char *folder = std::getenv("CELLORA_POWER_SUPPLY");
    return folder && *folder ? folder : kDefaultFolder;
}

void ReadPowerSupplies(const char *folder, SYSTEM_POWER_STATUS_EX &status)
{
    if (!folder) {
        SetUnknown(status);
        return;
    }
    SupplyFiles files(folder);
    Read(files, nullptr, 0, status);
}

PowerSupplyReader::PowerSupplyReader(const char *folder) : lastGood_(std::make_unique<LastGood>())
{
    if (!folder)
        return;
    struct statfs fs;
    if (statfs(folder, &fs) == 0 && fs.f_type == SYSFS_MAGIC)
        files_ = std::make_unique<SupplyFiles>(folder, kEventCount);
    else
        files_ = std::make_unique<SupplyFiles>(folder);
}

PowerSupplyReader::PowerSupplyReader(const char *folder, const char *eventCountPath)
    : files_(folder ? std::make_unique<SupplyFiles>(folder, eventCountPath) : nullptr),
      lastGood_(std::make_unique<LastGood>())
{
}

PowerSupplyReader::~PowerSupplyReader() = default;

void PowerSupplyReader::Read(SYSTEM_POWER_STATUS_EX &status)
{
    Read(status, MonotonicMs());
}

void PowerSupplyReader::Read(SYSTEM_POWER_STATUS_EX &status, uint64_t nowMs)
{
    if (!files_) {
        SetUnknown(status);
        return;
    }
    bool read = platform::Read(*files_, lastGood_.get(), nowMs, status);
    if (readBefore_)
        return;
    readBefore_ = true;
    // Out of descriptors, nothing tells whether there is a battery.
    if (int error = files_->DescriptorsError(); error && status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN)
        noBattery_ = "can't read " + files_->Folder() + " (" + std::strerror(error) + ")";
    else if (!read)
        noBattery_ = "found no battery in " + files_->Folder() + " (" + std::strerror(errno) + ")";
    else if (status.BatteryFlag == BATTERY_FLAG_NO_BATTERY)
        noBattery_ = "found no battery in " + files_->Folder();
    if (!noBattery_.empty())
        noBattery_ += "; the battery level is unknown (255)";
}

} // namespace platform
