// The power status read from the Linux kernel's power-supply class.
#ifndef CELLORA_BATTERY_SYSFS_POWER_H
#define CELLORA_BATTERY_SYSFS_POWER_H

#include <cstdint>
#include <memory>
#include <string>

#include "coredll/coredll.h"

namespace platform {

namespace battery {
class LastGood;
class ReadingThread;
}

// The folder to read: $CELLORA_POWER_SUPPLY when set and not empty, else
// the kernel's /sys/class/power_supply.
const char *PowerSupplyFolder();

// Fills every field of status from the supplies under folder, read on the
// caller's thread.  Whatever can't be told (no such folder, garbage, a
// battery removed mid-read) is reported as the platform's unknown value.
void ReadPowerSupplies(const char *folder, SYSTEM_POWER_STATUS_EX &status);

// The same readings, over and over, from one folder, each read afresh on a
// thread of the reader's own and waited for up to deadlineMs.  Every Read
// tells what a fresh ReadPowerSupplies would, but that a battery read
// before keeps its last good level where this reading of it fails or is
// out of range, and for a few minutes (battery::LastGood::kKeepGoneMs of
// the machine awake) where the reading doesn't find it at all.  A reading
// that doesn't come back in time counts as one that found no battery;
// while it is still out, the next ones count so at once, starting nothing.
class PowerSupplyReader {
public:
    static constexpr uint64_t kDeadlineMs = 1000;

    explicit PowerSupplyReader(const char *folder, uint64_t deadlineMs = kDeadlineMs);
    ~PowerSupplyReader();
    PowerSupplyReader(const PowerSupplyReader &) = delete;
    PowerSupplyReader &operator=(const PowerSupplyReader &) = delete;

    void Read(SYSTEM_POWER_STATUS_EX &status);
    // The same, as at nowMs on the clock Read goes by (CLOCK_MONOTONIC, in
    // milliseconds): for tests that move it on themselves.
    void Read(SYSTEM_POWER_STATUS_EX &status, uint64_t nowMs);

    // After the first Read, if it found no battery: a line saying which
    // folder it read, that it found none there (with why, when the folder
    // couldn't be read or gave no answer in time) and that the level is
    // unknown.  Empty otherwise.
    const std::string &NoBatteryNote() const { return noBattery_; }

private:
    std::string folder_;
    bool hasFolder_;
    std::unique_ptr<battery::LastGood> lastGood_;
    std::unique_ptr<battery::ReadingThread> thread_;
    bool readBefore_ = false;
    std::string noBattery_;
};

} // namespace platform

#endif
