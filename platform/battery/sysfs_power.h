// The power status read from the Linux kernel's power-supply class.
#ifndef CELLORA_BATTERY_SYSFS_POWER_H
#define CELLORA_BATTERY_SYSFS_POWER_H

#include <cstdint>
#include <memory>
#include <string>

#include "coredll/coredll.h"

namespace platform {

namespace battery {
class SupplyFiles;
class LastGood;
}

// The folder to read: $CELLORA_POWER_SUPPLY when set and not empty, else
// the kernel's /sys/class/power_supply.
const char *PowerSupplyFolder();

// Fills every field of status from the supplies under folder.  Whatever
// can't be told (no such folder, garbage, a battery removed mid-read) is
// reported as the platform's unknown value; never fails.
void ReadPowerSupplies(const char *folder, SYSTEM_POWER_STATUS_EX &status);

// The same readings, over and over, from one folder.  In the kernel's own
// folder (on sysfs) its files are kept open in between, within a budget of
// descriptors, so that a program reading once a minute pays little more
// than the reads themselves; any other folder is read afresh every time
// and nothing of it is held open between readings.  Every Read tells what
// a fresh ReadPowerSupplies would, but that a battery read before keeps its
// last good level where this reading of it fails or is out of range, and
// for a few minutes (battery::LastGood::kKeepGoneMs of the machine awake)
// where the reading doesn't find it at all.
class PowerSupplyReader {
public:
    explicit PowerSupplyReader(const char *folder);
    // Keeps the files of folder as the kernel's folder's are kept, with the
    // count of device events read from eventCountPath: for tests, on a
    // folder of their own with a count they move themselves.
    PowerSupplyReader(const char *folder, const char *eventCountPath);
    ~PowerSupplyReader();
    PowerSupplyReader(const PowerSupplyReader &) = delete;
    PowerSupplyReader &operator=(const PowerSupplyReader &) = delete;

    void Read(SYSTEM_POWER_STATUS_EX &status);
    // The same, as at nowMs on the clock Read goes by (CLOCK_MONOTONIC, in
    // milliseconds): for tests that move it on themselves.
    void Read(SYSTEM_POWER_STATUS_EX &status, uint64_t nowMs);

    // After the first Read, if it found no battery: a line saying which
    // folder it read, that it found none there (with why, when the folder
    // couldn't be read, or that it couldn't be read for want of
    // descriptors) and that the level is unknown.  Empty otherwise.
    const std::string &NoBatteryNote() const { return noBattery_; }

private:
    std::unique_ptr<battery::SupplyFiles> files_;
    std::unique_ptr<battery::LastGood> lastGood_;
    bool readBefore_ = false;
    std::string noBattery_;
};

} // namespace platform

#endif
