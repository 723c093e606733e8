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
// battery driver does for a battery that is still there: each value its level is
// told by (capacity, capacity_level, the stored energy and charge) that
// reads badly this time (missing, garbled, out of range, an I/O error)
// takes the last good value read of that battery.  A battery is the same
// while its name leads to the same entry of the folder and its present
// isn't 0; once it is gone, what was read of it goes too.  The charger
// state and the time left are read as they are: both change at a plug
// event, just when a driver is most likely to stumble, and a stale one
// would be worse than none.
#include "battery/power_reading.h"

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
    Reading(SupplySource &source, LastGood *lastGood) : source_(source), lastGood_(lastGood)
    {
        if (lastGood_)
            lastGood_->Begin();
        for (Supply &supply : source.Supplies()) {
            if (supply.kind == Kind::Charger)
                AddCharger(supply);
            else if (supply.kind == Kind::Battery)
                AddBattery(supply);
        }
        if (lastGood_)
            lastGood_->End();
    }

    void Fill(SYSTEM_POWER_STATUS_EX &status)
    {
        status.ACLineStatus = AcLine();
        if (batteries_.empty()) {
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
        if (batteries_.size() == 1 && status.ACLineStatus != AC_LINE_ONLINE
            && ReadNumber(*batteries_[0].supply, kTimeToEmpty, kMaxSeconds, seconds))
            status.BatteryLifeTime = static_cast<DWORD>(seconds);
    }

private:
    // A system battery that is present, with what earlier readings read
    // well of it (null for a reading with nothing before it).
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
        if (ReadNumber(*counted.supply, attribute, max, out)) {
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
        Battery &counted = batteries_.emplace_back(Battery{&supply, lastGood_ ? &lastGood_->Of(supply) : nullptr});

        Value status;
        source_.Read(supply, kStatus, status);
        std::string_view s = status.Text();
        if (s == "Discharging")
            anyDischarging_ = true;
        else if (s == "Charging")
            anyCharging_ = anyOnCharger_ = true;
        else if (s == "Full" || s == "Not charging")
            anyOnCharger_ = true;

        uint64_t capacity;
        if (allCapacity_ && LevelNumber(counted, kCapacity, kMaxPercent, capacity))
            capacitySum_ += capacity;
        else
            allCapacity_ = false;
    }

    // The stored energy or charge summed over the batteries, as a
    // percentage of the full sum; false once one battery can't tell.
    bool StoredPercent(Attribute nowAttribute, Attribute fullAttribute, unsigned &percent)
    {
        uint64_t now = 0, full = 0;
        for (Battery &counted : batteries_) {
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

    bool BatteryPercent(unsigned &percent)
    {
        size_t batteries = batteries_.size();
        if (batteries == 1 && allCapacity_) {
            percent = static_cast<unsigned>(capacitySum_);
            return true;
        }
        if (StoredPercent(kEnergyNow, kEnergyFull, percent)
            || StoredPercent(kChargeNow, kChargeFull, percent))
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
        for (Battery &counted : batteries_) {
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
    std::vector<Battery> batteries_;
    bool anyDischarging_ = false;
    bool anyOnCharger_ = false;  // Charging, Full or Not charging
    bool anyCharging_ = false;
    bool allCapacity_ = true;
    uint64_t capacitySum_ = 0;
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

void LastGood::Begin()
{
    for (Battery &battery : batteries_)
        battery.counted = false;
}

LastGood::Battery &LastGood::Of(const Supply &supply)
{
    for (Battery &battery : batteries_) {
        if (battery.ino == supply.ino && battery.name == supply.name) {
            battery.counted = true;
            return battery;
        }
    }
    Battery &battery = batteries_.emplace_back();
    battery.name = supply.name;
    battery.ino = supply.ino;
    battery.counted = true;
    return battery;
}

void LastGood::End()
{
    batteries_.remove_if([](const Battery &battery) { return !battery.counted; });
}

void ReadStatus(SupplySource &source, LastGood *lastGood, SYSTEM_POWER_STATUS_EX &status)
{
    status = UnknownPowerStatus();
    Reading(source, lastGood).Fill(status);
}

} // namespace platform::battery
