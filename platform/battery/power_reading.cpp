// The power status from the supplies of a power-supply folder, one folder
// per supply with one small text file per attribute.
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
// battery may be pulled, or its driver reloaded, between two reads.  A
// reading given what the readings before it read well does as a handset's
// battery driver does for a battery that is still there: each value its
// level is told by (capacity, capacity_level, the stored energy and charge)
// that reads badly this time (missing, garbled, out of range, an I/O error)
// takes the last good value read of that battery.  A battery is known by
// its name: one whose folder is removed and made again is the same.  One
// the reading doesn't find (its folder gone, its present 0, the whole
// folder unreadable) keeps its last good values for LastGood::kKeepGoneMs
// after it was last found, as a driver reloaded or the batteries listed
// again after a resume take a moment; then it is gone, and what was read
// of it goes too.  A reading that doesn't come back in time counts as one
// that found none.  The charger state and the time left are read as they
// are: both change at a plug event, just when a driver is most likely to
// stumble, and a stale one would be worse than none.
#include "power_reading.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "power_status.h"

namespace platform::battery {

namespace {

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
    // lastGood: what earlier readings read well, or null for a reading
    // with nothing before it.
    Reading(SupplySource &source, LastGood *lastGood, uint64_t nowMs) : source_(source), lastGood_(lastGood)
    {
        if (lastGood_)
            lastGood_->Begin(nowMs);
        for (Supply &supply : source.Supplies()) {
            if (supply.kind == Kind::Charger)
                AddCharger(supply);
            else if (supply.kind == Kind::Battery)
                AddBattery(supply);
        }
        found_ = batteries_.size();
        if (!lastGood_)
            return;
        lastGood_->End();
        // The batteries away for a moment are told by what was last read
        // well of them.
        for (LastGood::Battery &kept : lastGood_->Batteries()) {
            if (!kept.counted)
                batteries_.push_back(Battery{nullptr, &kept});
        }
    }

    void Fill(SYSTEM_POWER_STATUS_EX &status)
    {
        status.ACLineStatus = AcLine();
        if (batteries_.empty()) {
            // Only a whole list tells that there is none.
            if (source_.Listed())
                status.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
            return;
        }
        // A percentage before level flags; of all the batteries when their
        // values combine, else of the ones this reading found.
        std::span<Battery> all(batteries_);
        std::span<Battery> found = all.first(found_);
        bool away = found_ > 0 && found_ < all.size();
        unsigned percent;
        int flags = -1;
        if (BatteryPercent(all, percent) || (away && BatteryPercent(found, percent))) {
            status.BatteryLifePercent = static_cast<BYTE>(percent);
            flags = FlagsOfPercent(percent);
        } else {
            flags = AgreedLevelFlags(all);
            if (flags < 0 && away)
                flags = AgreedLevelFlags(found);
        }
        if (flags >= 0)
            status.BatteryFlag = static_cast<BYTE>(flags | (anyCharging_ ? BATTERY_FLAG_CHARGING : 0));
        uint64_t seconds;
        if (batteries_.size() == 1 && found_ == 1 && status.ACLineStatus != AC_LINE_ONLINE
            && ReadNumber(*batteries_[0].supply, kTimeToEmpty, kMaxSeconds, seconds))
            status.BatteryLifeTime = static_cast<DWORD>(seconds);
    }

private:
    // A system battery: one the reading found present (supply), or one
    // only kept (supply null); with what earlier readings read well of it
    // (last, null for a reading with nothing before it).
    struct Battery {
        Supply *supply;
        LastGood::Battery *last;
    };

    bool ReadNumber(Supply &supply, Attribute attribute, uint64_t max, uint64_t &out)
    {
        Value value;
        source_.Read(supply, attribute, value);
        return value.Number(max, out);
    }

    // One of the values a battery's level is told by: when it reads badly,
    // the battery's last good one.
    bool LevelNumber(Battery &counted, Attribute attribute, uint64_t max, uint64_t &out)
    {
        if (counted.supply && ReadNumber(*counted.supply, attribute, max, out)) {
            if (counted.last)
                counted.last->Keep(attribute, out);
            return true;
        }
        return counted.last && counted.last->Recall(attribute, out);
    }

    // The level flags capacity_level gives, -1 when it tells nothing.
    int LevelFlags(Battery &counted)
    {
        Value level;
        if (counted.supply)
            source_.Read(*counted.supply, kCapacityLevel, level);
        int flags = FlagsOfCapacityLevel(level.Text());
        uint64_t kept;
        if (flags >= 0 && counted.last)
            counted.last->Keep(kCapacityLevel, static_cast<uint64_t>(flags));
        else if (flags < 0 && counted.last && counted.last->Recall(kCapacityLevel, kept))
            flags = static_cast<int>(kept);
        return flags;
    }

    void AddCharger(Supply &supply)
    {
        uint64_t online;
        if (!ReadNumber(supply, kOnline, kMaxOnline, online))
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
        if (ReadNumber(supply, kPresent, kMaxPresent, present) && present == 0)
            return;
        batteries_.push_back(Battery{&supply, lastGood_ ? &lastGood_->Of(supply.name) : nullptr});

        Value status;
        source_.Read(supply, kStatus, status);
        std::string_view s = status.Text();
        if (s == "Discharging")
            anyDischarging_ = true;
        else if (s == "Charging")
            anyCharging_ = anyOnCharger_ = true;
        else if (s == "Full" || s == "Not charging")
            anyOnCharger_ = true;
    }

    // The stored energy or charge summed over the batteries, as a
    // percentage of the full sum; false once one battery can't tell.
    bool StoredPercent(std::span<Battery> batteries, Attribute nowAttribute, Attribute fullAttribute,
                       unsigned &percent)
    {
        uint64_t now = 0, full = 0;
        for (Battery &counted : batteries) {
            uint64_t n, f;
            if (!LevelNumber(counted, nowAttribute, kMaxStored, n) || !LevelNumber(counted, fullAttribute, kMaxStored, f)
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

    // The capacities summed over the batteries; false once one can't tell.
    bool CapacitySum(std::span<Battery> batteries, uint64_t &sum)
    {
        sum = 0;
        for (Battery &counted : batteries) {
            uint64_t capacity;
            if (!LevelNumber(counted, kCapacity, kMaxPercent, capacity))
                return false;
            sum += capacity;
        }
        return true;
    }

    bool BatteryPercent(std::span<Battery> batteries, unsigned &percent)
    {
        uint64_t capacitySum;
        bool allCapacity = CapacitySum(batteries, capacitySum);
        if (batteries.size() == 1 && allCapacity) {
            percent = static_cast<unsigned>(capacitySum);
            return true;
        }
        if (StoredPercent(batteries, kEnergyNow, kEnergyFull, percent)
            || StoredPercent(batteries, kChargeNow, kChargeFull, percent))
            return true;
        if (allCapacity) {
            uint64_t n = static_cast<uint64_t>(batteries.size());
            percent = static_cast<unsigned>((capacitySum + n / 2) / n);
            return true;
        }
        return false;
    }

    // The flags all the batteries' capacity_level agree on; -1 if they don't.
    int AgreedLevelFlags(std::span<Battery> batteries)
    {
        int agreed = -1;
        for (Battery &counted : batteries) {
            int flags = LevelFlags(counted);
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

    SupplySource &source_;
    LastGood *lastGood_;
    int chargersOnline_ = 0;
    int chargersOffline_ = 0;
    int chargersUnknown_ = 0;
    std::vector<Battery> batteries_;  // the ones found first, then the ones kept
    size_t found_ = 0;
    bool anyDischarging_ = false;
    bool anyOnCharger_ = false;  // Charging, Full or Not charging
    bool anyCharging_ = false;
};

} // namespace

void LastGood::Battery::Keep(Attribute attribute, uint64_t value)
{
    values[attribute] = value;
    known |= 1u << attribute;
}

bool LastGood::Battery::Recall(Attribute attribute, uint64_t &value) const
{
    if (!(known & (1u << attribute)))
        return false;
    value = values[attribute];
    return true;
}

void LastGood::Begin(uint64_t nowMs)
{
    nowMs_ = nowMs;
    for (Battery &battery : batteries_)
        battery.counted = false;
}

LastGood::Battery &LastGood::Of(const std::string &name)
{
    auto it = std::find_if(batteries_.begin(), batteries_.end(),
                           [&](const Battery &battery) { return battery.name == name; });
    Battery &battery = it != batteries_.end() ? *it : batteries_.emplace_back();
    battery.name = name;
    battery.counted = true;
    battery.seenMs = nowMs_;
    return battery;
}

void LastGood::End()
{
    batteries_.remove_if([&](const Battery &battery) {
        if (battery.counted)
            return false;
        bool goneLong = nowMs_ > battery.seenMs && nowMs_ - battery.seenMs > kKeepGoneMs;
        return battery.known == 0 || goneLong;
    });
}

void ReadStatus(SupplySource &source, LastGood *lastGood, uint64_t nowMs, SYSTEM_POWER_STATUS_EX &status)
{
    status = UnknownPowerStatus();
    Reading(source, lastGood, nowMs).Fill(status);
}

} // namespace platform::battery
