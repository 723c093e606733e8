// The power status from the kernel's power-supply class: which folder is
// read, the reader that reads it on a thread of its own, and what the first
// reading found.  How the supplies' values are combined is in
// power_reading.cpp.
#include "battery/sysfs_power.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "power_reading.h"
#include "reading_thread.h"
#include "supply_files.h"
#include "power_status.h"

namespace platform {

using battery::FolderReading;
using battery::LastGood;
using battery::ReadingThread;

namespace {

constexpr const char *kDefaultFolder = "/sys/class/power_supply";

// A reading that found nothing: no supply, no list.
class NoSupplies final : public battery::SupplySource {
public:
    std::vector<battery::Supply> &Supplies() override { return none_; }
    void Read(battery::Supply &, battery::Attribute, battery::Value &value) override { value.Take(-1); }
    bool Listed() const override { return false; }

private:
    std::vector<battery::Supply> none_;
};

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
    status = UnknownPowerStatus();
    if (!folder)
        return;
    battery::SupplyFiles files(folder);
    battery::ReadStatus(files, nullptr, 0, status);
}

PowerSupplyReader::PowerSupplyReader(const char *folder, uint64_t deadlineMs)
    : folder_(folder ? folder : ""), hasFolder_(folder != nullptr), lastGood_(std::make_unique<LastGood>()),
      thread_(std::make_unique<ReadingThread>(deadlineMs))
{
    // Started with the reader, so that a first reading finds it there even
    // when it comes with no descriptor to spare; one that fails is tried
    // again at each reading.
    if (hasFolder_)
        thread_->Start();
}

PowerSupplyReader::~PowerSupplyReader() = default;

void PowerSupplyReader::Read(SYSTEM_POWER_STATUS_EX &status)
{
    Read(status, MonotonicMs());
}

void PowerSupplyReader::Read(SYSTEM_POWER_STATUS_EX &status, uint64_t nowMs)
{
    if (!hasFolder_) {
        status = UnknownPowerStatus();
        return;
    }
    FolderReading reading{folder_, std::move(*lastGood_), nowMs};
    ReadingThread::Outcome outcome = thread_->Run(reading);
    *lastGood_ = std::move(reading.lastGood);
    if (outcome == ReadingThread::Outcome::Answered) {
        status = reading.status;
    } else {
        // As a reading that found no battery: the ones read before keep
        // their levels for a while.
        NoSupplies none;
        battery::ReadStatus(none, lastGood_.get(), nowMs, status);
    }
    if (readBefore_)
        return;
    readBefore_ = true;
    if (outcome == ReadingThread::Outcome::Late)
        noBattery_ = "can't read " + folder_ + " (no answer within " + std::to_string(thread_->DeadlineMs()) + " ms)";
    else if (outcome == ReadingThread::Outcome::NoThread)
        noBattery_ = "can't read " + folder_ + " (no thread to read it on: " + std::strerror(thread_->ThreadError()) + ")";
    else if (reading.error)
        noBattery_ = "found no battery in " + folder_ + " (" + std::strerror(reading.error) + ")";
    else if (status.BatteryFlag == BATTERY_FLAG_NO_BATTERY)
        noBattery_ = "found no battery in " + folder_;
    if (!noBattery_.empty())
        noBattery_ += "; the battery level is unknown (255)";
}

} // namespace platform
