// The power status from the kernel's power-supply class: one folder per
// supply, one small text file per attribute.
//
// How the readings are combined:
// - Chargers are the supplies of type Mains, USB (and the older USB_*
//   variants) and Wireless: a charging pad powers the device just as an
//   adapter does.  Any of them online (1 or 2) means the charger is
//   connected; all of them reading 0 means it isn't.  When no charger can
//   tell (a laptop often has no Mains entry at all), the system batteries'
//   status decides: any of them Discharging means running on the battery;
//   otherwise Charging, Full or "Not charging" (held back by a charge
//   limit) means the charger is in.  Device-scope chargers don't count.
// - System batteries are supplies of type Battery whose scope isn't Device
//   (a Device battery powers a mouse or a headset, not this machine) and
//   whose present isn't 0.  One battery gives its capacity, or its stored
//   energy or charge when the capacity is unusable; several are combined
//   by stored energy, else by charge, else by the mean capacity, rounded to
//   the nearest percent.
// - The level flags follow the percentage (above 66 high, below 33 low,
//   below 5 low and critical), or capacity_level when the percentage can't
//   be told.  The time left comes from time_to_empty_now of a single
//   battery and is unknown while on the charger.  The kernel offers no
//   full-charge duration, so that one stays unknown.
//
// Anything missing or garbled counts as unknown for that reading only: a
// battery may be pulled, or its driver reloaded, between two reads.
#include "battery/sysfs_power.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <linux/magic.h>
#include <sys/vfs.h>

#include "battery/supply_files.h"
#include "power_status.h"

namespace platform {

using battery::Attribute;
using battery::Kind;
using battery::Supply;
using battery::SupplyFiles;
using battery::Value;

namespace {

constexpr const char *kDefaultFolder = "/sys/class/power_supply";
// The kernel's count of device events: it moves whenever a supply comes or
// goes.
constexpr const char *kEventCount = "/sys/kernel/uevent_seqnum";

constexpr uint64_t kMaxOnline = 2;
constexpr uint64_t kMaxPercent = 100;
constexpr uint64_t kMaxPresent = 1;
constexpr uint64_t kMaxSeconds = 0xFFFFFFFEu;  // 0xFFFFFFFF means unknown
// Energy in uWh, charge in uAh: a petawatt-hour battery is garbage, and the
// limits keep the sums and the percentage arithmetic inside 64 bits.
constexpr uint64_t kMaxStored = 1000000000000000ull;
constexpr uint64_t kMaxStoredSum = 10 * kMaxStored;

// Level flags from capacity_level; -1 when it tells nothing.
int FlagsOfCapacityLevel(std::string_view level)
{
    if (level == "Full" || level == "High")
        return BATTERY_FLAG_HIGH;
    if (level == "Normal")
        return 0;
    if (level == "Low")
        return BATTERY_FLAG_LOW;
    if (level == "Critical")
        return BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL;
    return -1;
}

int FlagsOfPercent(unsigned percent)
{
    if (percent > 66)
        return BATTERY_FLAG_HIGH;
    if (percent < 5)
        return BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL;
    if (percent < 33)
        return BATTERY_FLAG_LOW;
    return 0;
}

// One reading over the folder's supplies.  What only some answers need
// (stored energy, capacity_level, the time left) is read only when needed.
class Reading {
public:
    explicit Reading(SupplyFiles &files) : files_(files)
    {
        for (Supply &supply : files.Supplies()) {
            supply.counted = false;
            if (supply.kind == Kind::Charger)
                AddCharger(supply);
            else if (supply.kind == Kind::Battery)
                AddBattery(supply);
        }
    }

    void Fill(SYSTEM_POWER_STATUS_EX &status)
    {
        status.ACLineStatus = AcLine();
        if (batteries_ == 0) {
            status.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
            return;
        }
        unsigned percent;
        int flags = -1;
        if (BatteryPercent(percent)) {
            status.BatteryLifePercent = static_cast<BYTE>(percent);
            flags = FlagsOfPercent(percent);
        } else {
            flags = AgreedLevelFlags();
        }
        if (flags >= 0)
            status.BatteryFlag = static_cast<BYTE>(flags | (anyCharging_ ? BATTERY_FLAG_CHARGING : 0));
        uint64_t seconds;
        if (batteries_ == 1 && status.ACLineStatus != AC_LINE_ONLINE
            && ReadNumber(*onlyBattery_, battery::kTimeToEmpty, kMaxSeconds, seconds))
            status.BatteryLifeTime = static_cast<DWORD>(seconds);
    }

private:
    bool ReadNumber(Supply &supply, Attribute attribute, uint64_t max, uint64_t &out)
    {
        Value value;
        files_.Read(supply, attribute, value);
        return value.Number(max, out);
    }

    void AddCharger(Supply &supply)
    {
        uint64_t online;
        if (!ReadNumber(supply, battery::kOnline, kMaxOnline, online))
            ++chargersUnknown_;
        else if (online == 0)
            ++chargersOffline_;
        else
            ++chargersOnline_;
    }

    void AddBattery(Supply &supply)
    {
        uint64_t present;
        // A missing or garbled present counts as present: what follows tells.
        if (ReadNumber(supply, battery::kPresent, kMaxPresent, present) && present == 0)
            return;
        supply.counted = true;
        ++batteries_;
        onlyBattery_ = &supply;

        Value status;
        files_.Read(supply, battery::kStatus, status);
        std::string_view s = status.Text();
        if (s == "Discharging")
            anyDischarging_ = true;
        else if (s == "Charging")
            anyCharging_ = anyOnCharger_ = true;
        else if (s == "Full" || s == "Not charging")
            anyOnCharger_ = true;

        uint64_t capacity;
        if (allCapacity_ && ReadNumber(supply, battery::kCapacity, kMaxPercent, capacity))
            capacitySum_ += capacity;
        else
            allCapacity_ = false;
    }

    // The stored energy or charge summed over the batteries, as a
    // percentage of the full sum; false once one battery can't tell.
    bool StoredPercent(Attribute nowAttribute, Attribute fullAttribute, unsigned &percent)
    {
        uint64_t now = 0, full = 0;
        for (Supply &supply : files_.Supplies()) {
            if (!supply.counted)
                continue;
            uint64_t n, f;
            if (!ReadNumber(supply, nowAttribute, kMaxStored, n) || !ReadNumber(supply, fullAttribute, kMaxStored, f)
                || now + n > kMaxStoredSum || full + f > kMaxStoredSum)
                return false;
            now += n;
            full += f;
        }
        if (full == 0)
            return false;
        // A battery can read a little over its last full charge.
        percent = now >= full ? 100u : static_cast<unsigned>((now * 100 + full / 2) / full);
        return true;
    }

    bool BatteryPercent(unsigned &percent)
    {
        size_t batteries = batteries_;
        if (batteries == 1 && allCapacity_) {
            percent = static_cast<unsigned>(capacitySum_);
            return true;
        }
        if (StoredPercent(battery::kEnergyNow, battery::kEnergyFull, percent)
            || StoredPercent(battery::kChargeNow, battery::kChargeFull, percent))
            return true;
        if (allCapacity_) {
            uint64_t n = static_cast<uint64_t>(batteries);
            percent = static_cast<unsigned>((capacitySum_ + n / 2) / n);
            return true;
        }
        return false;
    }

    // The flags all the batteries' capacity_level agree on; -1 if they don't.
    int AgreedLevelFlags()
    {
        int agreed = -1;
        for (Supply &supply : files_.Supplies()) {
            if (!supply.counted)
                continue;
            Value level;
            files_.Read(supply, battery::kCapacityLevel, level);
            int flags = FlagsOfCapacityLevel(level.Text());
            if (flags < 0 || (agreed >= 0 && flags != agreed))
                return -1;
            agreed = flags;
        }
        return agreed;
    }

    BYTE AcLine() const
    {
        if (chargersOnline_ > 0)
            return AC_LINE_ONLINE;
        if (chargersOffline_ > 0 && chargersUnknown_ == 0)
            return AC_LINE_OFFLINE;
        if (anyDischarging_)
            return AC_LINE_OFFLINE;
        if (anyOnCharger_)
            return AC_LINE_ONLINE;
        return AC_LINE_UNKNOWN;
    }

    SupplyFiles &files_;
    int chargersOnline_ = 0;
    int chargersOffline_ = 0;
    int chargersUnknown_ = 0;
    size_t batteries_ = 0;            // system batteries that are present
    Supply *onlyBattery_ = nullptr;  // the last of them
    bool anyDischarging_ = false;
    bool anyOnCharger_ = false;  // Charging, Full or Not charging
    bool anyCharging_ = false;
    bool allCapacity_ = true;
    uint64_t capacitySum_ = 0;
};

void SetUnknown(SYSTEM_POWER_STATUS_EX &status)
{
    status = UnknownPowerStatus();
}

void Read(SupplyFiles &files, SYSTEM_POWER_STATUS_EX &status)
{
    SetUnknown(status);
    if (!files.Update())
        return;
    Reading(files).Fill(status);
    // A supply went away under the kept files: read the folder as it is now.
    if (files.Lost()) {
        SetUnknown(status);
        if (files.Reload())
            Reading(files).Fill(status);
    }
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
    Read(files, status);
}

PowerSupplyReader::PowerSupplyReader(const char *folder)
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
    : files_(folder ? std::make_unique<SupplyFiles>(folder, eventCountPath) : nullptr)
{
}

PowerSupplyReader::~PowerSupplyReader() = default;

void PowerSupplyReader::Read(SYSTEM_POWER_STATUS_EX &status)
{
    if (!files_) {
        SetUnknown(status);
        return;
    }
    platform::Read(*files_, status);
}

} // namespace platform
