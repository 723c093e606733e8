// Fuzz target for the power-supply reading: how attribute values are taken
// apart and combined, fed from memory.  The input holds attribute values
// separated by NUL bytes; the n-th value is the n-th attribute of a fixed
// set of supplies (a charger, a USB port and two batteries), and the
// attributes past the end of the input are missing.  Each input is read
// twice: on its own, and by one reading that goes on from the inputs
// before, a minute after the one before, as a reader goes on from minute to
// minute keeping its batteries' last good values (and those of batteries
// away for a few minutes).  Neither may crash, and both must report only
// values the platform defines, agreeing on the charger state.
//
// The files themselves hand their bytes straight to the same values (one
// read each); their listing is the unit tests'.
//
// Built by fuzz/run (see fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "../power_reading.h"
#include "../supply.h"

namespace {

using platform::battery::Attribute;
using platform::battery::kValueRoom;
using platform::battery::Supply;
using platform::battery::Value;
namespace battery = platform::battery;

const char *const kSupplies[] = {"AC", "usb", "BAT0", "BAT1"};
constexpr size_t kSupplyCount = sizeof kSupplies / sizeof kSupplies[0];

// A supply's type and scope, which say what kind it is, then the attributes.
constexpr int kType = battery::kAttributeCount;
constexpr int kScope = battery::kAttributeCount + 1;
constexpr int kFields = battery::kAttributeCount + 2;

struct Slot {
    size_t supply;
    int field;
};

// In the order the input gives them.
const Slot kSlots[] = {
    {0, kType},
    {0, battery::kOnline},
    {1, kType},
    {1, battery::kOnline},
    {1, kScope},
    {2, kType},
    {2, battery::kStatus},
    {2, battery::kCapacity},
    {2, battery::kPresent},
    {2, kScope},
    {2, battery::kEnergyNow},
    {2, battery::kEnergyFull},
    {2, battery::kCapacityLevel},
    {2, battery::kTimeToEmpty},
    {3, kType},
    {3, battery::kStatus},
    {3, battery::kCapacity},
    {3, battery::kPresent},
    {3, battery::kChargeNow},
    {3, battery::kChargeFull},
    {3, battery::kEnergyNow},
    {3, battery::kEnergyFull},
    {3, battery::kCapacityLevel},
    {3, battery::kTimeToEmpty},
};

// The supplies with their values as one input gives them.
class MemorySupplies final : public battery::SupplySource {
public:
    MemorySupplies(const uint8_t *data, size_t size)
    {
        size_t at = 0;
        for (const Slot &slot : kSlots) {
            if (at > size)
                break;
            const void *end = std::memchr(data + at, 0, size - at);
            size_t length = end ? static_cast<size_t>(static_cast<const uint8_t *>(end) - (data + at)) : size - at;
            fields_[slot.supply][slot.field] = std::string_view(reinterpret_cast<const char *>(data) + at, length);
            at += length + 1;
        }
        for (size_t i = 0; i < kSupplyCount; ++i) {
            Supply &supply = supplies_.emplace_back();
            supply.name = kSupplies[i];
            Value type, scope;
            Fill(i, kType, type);
            Fill(i, kScope, scope);
            supply.kind = battery::KindOf(type.Text(), scope.Text());
        }
    }

    std::vector<Supply> &Supplies() override { return supplies_; }

    void Read(Supply &supply, Attribute attribute, Value &value) override
    {
        Fill(static_cast<size_t>(&supply - supplies_.data()), attribute, value);
    }

private:
    // As a read from the file's start gives it: at most the value's room.
    void Fill(size_t supply, int field, Value &value)
    {
        const std::optional<std::string_view> &bytes = fields_[supply][field];
        if (!bytes) {
            value.Take(-1);
            return;
        }
        size_t n = bytes->size() < kValueRoom ? bytes->size() : kValueRoom;
        std::memcpy(value.Buffer(), bytes->data(), n);
        value.Take(static_cast<ssize_t>(n));
    }

    std::optional<std::string_view> fields_[kSupplyCount][kFields];
    std::vector<Supply> supplies_;
};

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

void CheckDefined(const SYSTEM_POWER_STATUS_EX &status)
{
    Check(status.ACLineStatus == AC_LINE_OFFLINE || status.ACLineStatus == AC_LINE_ONLINE
          || status.ACLineStatus == AC_LINE_UNKNOWN);
    Check(status.BatteryLifePercent <= 100 || status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN);
    Check(ValidFlag(status.BatteryFlag));
    Check(status.BatteryFlag != BATTERY_FLAG_NO_BATTERY || status.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN);
    Check(status.BatteryLifeTime == BATTERY_LIFE_UNKNOWN || status.ACLineStatus != AC_LINE_ONLINE);
    Check(status.BatteryFullLifeTime == BATTERY_LIFE_UNKNOWN);
    Check(status.Reserved1 == 0 && status.Reserved2 == 0 && status.Reserved3 == 0);
    Check(status.BackupBatteryFlag == BATTERY_FLAG_UNKNOWN);
    Check(status.BackupBatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN);
    Check(status.BackupBatteryLifeTime == BATTERY_LIFE_UNKNOWN);
    Check(status.BackupBatteryFullLifeTime == BATTERY_LIFE_UNKNOWN);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemorySupplies supplies(data, size);
    SYSTEM_POWER_STATUS_EX fresh;
    std::memset(&fresh, 0x5A, sizeof fresh);
    battery::ReadStatus(supplies, nullptr, 0, fresh);
    CheckDefined(fresh);

    static battery::LastGood s_lastGood;
    static uint64_t s_nowMs = 0;
    s_nowMs += 60 * 1000;
    SYSTEM_POWER_STATUS_EX kept;
    std::memset(&kept, 0x5A, sizeof kept);
    battery::ReadStatus(supplies, &s_lastGood, s_nowMs, kept);
    CheckDefined(kept);
    // The charger state is as this input tells it; the time left too, but
    // that a battery away leaves it unknown.  A battery this input tells of
    // is there, and a level it tells stays told.
    Check(kept.ACLineStatus == fresh.ACLineStatus);
    Check(kept.BatteryLifeTime == fresh.BatteryLifeTime || kept.BatteryLifeTime == BATTERY_LIFE_UNKNOWN);
    Check(fresh.BatteryFlag == BATTERY_FLAG_NO_BATTERY || kept.BatteryFlag != BATTERY_FLAG_NO_BATTERY);
    Check(fresh.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN
          || kept.BatteryLifePercent != BATTERY_PERCENTAGE_UNKNOWN);
    return 0;
}
