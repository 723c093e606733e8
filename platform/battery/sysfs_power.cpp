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

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr const char *kDefaultFolder = "/sys/class/power_supply";

// Room for the longest value the class writes, with space to spare; a
// longer file is not an attribute of ours.
constexpr size_t kValueRoom = 64;

constexpr uint64_t kMaxOnline = 2;
constexpr uint64_t kMaxPercent = 100;
constexpr uint64_t kMaxPresent = 1;
constexpr uint64_t kMaxSeconds = 0xFFFFFFFEu;  // 0xFFFFFFFF means unknown
// Energy in uWh, charge in uAh: a petawatt-hour battery is garbage, and the
// limits keep the sums and the percentage arithmetic inside 64 bits.
constexpr uint64_t kMaxStored = 1000000000000000ull;
constexpr uint64_t kMaxStoredSum = 10 * kMaxStored;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One attribute's value, trimmed of surrounding white space, in a buffer
// the caller keeps.  Empty when the file is missing, unreadable, empty or
// longer than any value of ours.
class Value {
public:
    Value(int folderFd, const char *name)
    {
        // Non-blocking so that a pipe in place of an attribute can't stall
        // the read.
        int fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return;
        // The class hands over a whole value in one read; a file that fills
        // the buffer is longer than any value of ours.
        ssize_t n;
        do
            n = read(fd, buffer_, sizeof(buffer_));
        while (n < 0 && errno == EINTR);
        close(fd);
        if (n < 0 || static_cast<size_t>(n) == sizeof(buffer_))
            return;
        size_t total = static_cast<size_t>(n);
        size_t begin = 0;
        while (begin < total && IsSpace(buffer_[begin]))
            ++begin;
        while (total > begin && IsSpace(buffer_[total - 1]))
            --total;
        text_ = std::string_view(buffer_ + begin, total - begin);
    }

    std::string_view Text() const { return text_; }

    // A plain decimal number from 0 to max: no sign, no other character.
    bool Number(uint64_t max, uint64_t &out) const
    {
        if (text_.empty())
            return false;
        uint64_t n = 0;
        for (char c : text_) {
            if (c < '0' || c > '9')
                return false;
            uint64_t digit = static_cast<uint64_t>(c - '0');
            if (digit > max || n > (max - digit) / 10)
                return false;
            n = n * 10 + digit;
        }
        out = n;
        return true;
    }

private:
    char buffer_[kValueRoom];
    std::string_view text_;
};

bool ReadNumber(int folderFd, const char *name, uint64_t max, uint64_t &out)
{
    return Value(folderFd, name).Number(max, out);
}

enum class Kind { Other, Charger, Battery };

Kind KindOf(std::string_view type)
{
    if (type == "Battery")
        return Kind::Battery;
    if (type == "Mains" || type == "USB" || type.starts_with("USB_") || type == "Wireless")
        return Kind::Charger;
    return Kind::Other;
}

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

// A sum of stored energy or charge over the batteries; it stops counting
// once one battery can't tell.
struct StoredSum {
    bool complete = true;
    uint64_t now = 0;
    uint64_t full = 0;

    void Add(int fd, const char *nowName, const char *fullName)
    {
        uint64_t n, f;
        if (!complete)
            return;
        if (!ReadNumber(fd, nowName, kMaxStored, n) || !ReadNumber(fd, fullName, kMaxStored, f)
            || now + n > kMaxStoredSum || full + f > kMaxStoredSum) {
            complete = false;
            return;
        }
        now += n;
        full += f;
    }

    bool Percent(unsigned &out) const
    {
        if (!complete || full == 0)
            return false;
        // A battery can read a little over its last full charge.
        out = now >= full ? 100u : static_cast<unsigned>((now * 100 + full / 2) / full);
        return true;
    }
};

struct Tally {
    int chargersOnline = 0;
    int chargersOffline = 0;
    int chargersUnknown = 0;

    // The system batteries' folders, kept open so that what only some
    // readings need (stored energy, capacity_level, the time left) is read
    // only when it is needed.
    std::vector<int> batteryFds;
    bool anyDischarging = false;
    bool anyOnCharger = false;  // Charging, Full or Not charging
    bool anyCharging = false;

    bool allCapacity = true;
    uint64_t capacitySum = 0;

    ~Tally()
    {
        for (int fd : batteryFds)
            close(fd);
    }
};

void AddCharger(int fd, Tally &tally)
{
    uint64_t online;
    if (!ReadNumber(fd, "online", kMaxOnline, online))
        ++tally.chargersUnknown;
    else if (online == 0)
        ++tally.chargersOffline;
    else
        ++tally.chargersOnline;
}

// Takes the battery's folder over: it stays open until the tally ends.
void AddBattery(int fd, Tally &tally)
{
    uint64_t present;
    // A missing or garbled present counts as present: what follows tells.
    if (ReadNumber(fd, "present", kMaxPresent, present) && present == 0) {
        close(fd);
        return;
    }
    tally.batteryFds.push_back(fd);

    {
        Value status(fd, "status");
        std::string_view s = status.Text();
        if (s == "Discharging")
            tally.anyDischarging = true;
        else if (s == "Charging")
            tally.anyCharging = tally.anyOnCharger = true;
        else if (s == "Full" || s == "Not charging")
            tally.anyOnCharger = true;
    }

    uint64_t capacity;
    if (tally.allCapacity && ReadNumber(fd, "capacity", kMaxPercent, capacity))
        tally.capacitySum += capacity;
    else
        tally.allCapacity = false;
}

void AddSupply(int folderFd, const char *name, Tally &tally)
{
    // Following a symbolic link, as the class's entries are; anything that
    // isn't a folder in the end is skipped.
    int fd = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    Kind kind;
    {
        Value type(fd, "type");
        kind = KindOf(type.Text());
    }
    if (kind != Kind::Other && Value(fd, "scope").Text() != "Device") {
        if (kind == Kind::Battery) {
            AddBattery(fd, tally); // keeps the folder open
            return;
        }
        AddCharger(fd, tally);
    }
    close(fd);
}

bool StoredPercent(const Tally &tally, const char *nowName, const char *fullName, unsigned &percent)
{
    StoredSum sum;
    for (int fd : tally.batteryFds)
        sum.Add(fd, nowName, fullName);
    return sum.Percent(percent);
}

bool BatteryPercent(const Tally &tally, unsigned &percent)
{
    size_t batteries = tally.batteryFds.size();
    if (batteries == 1 && tally.allCapacity) {
        percent = static_cast<unsigned>(tally.capacitySum);
        return true;
    }
    if (StoredPercent(tally, "energy_now", "energy_full", percent)
        || StoredPercent(tally, "charge_now", "charge_full", percent))
        return true;
    if (tally.allCapacity) {
        uint64_t n = static_cast<uint64_t>(batteries);
        percent = static_cast<unsigned>((tally.capacitySum + n / 2) / n);
        return true;
    }
    return false;
}

// The flags all the batteries' capacity_level agree on; -1 if they don't.
int AgreedLevelFlags(const Tally &tally)
{
    int agreed = -1;
    for (int fd : tally.batteryFds) {
        int flags = FlagsOfCapacityLevel(Value(fd, "capacity_level").Text());
        if (flags < 0 || (agreed >= 0 && flags != agreed))
            return -1;
        agreed = flags;
    }
    return agreed;
}

BYTE AcLineOf(const Tally &tally)
{
    if (tally.chargersOnline > 0)
        return AC_LINE_ONLINE;
    if (tally.chargersOffline > 0 && tally.chargersUnknown == 0)
        return AC_LINE_OFFLINE;
    if (tally.anyDischarging)
        return AC_LINE_OFFLINE;
    if (tally.anyOnCharger)
        return AC_LINE_ONLINE;
    return AC_LINE_UNKNOWN;
}

void SetUnknown(SYSTEM_POWER_STATUS_EX &status)
{
    status.ACLineStatus = AC_LINE_UNKNOWN;
    status.BatteryFlag = BATTERY_FLAG_UNKNOWN;
    status.BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    status.Reserved1 = 0;
    status.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    status.Reserved2 = 0;
    status.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
    status.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    status.Reserved3 = 0;
    status.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
}

} // namespace

const char *PowerSupplyFolder()
{
    const char *folder = std::getenv("CELLORA_POWER_SUPPLY");
    return folder && *folder ? folder : kDefaultFolder;
}

void ReadPowerSupplies(const char *folder, SYSTEM_POWER_STATUS_EX &status)
{
    SetUnknown(status);
    if (!folder)
        return;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    Tally tally;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            AddSupply(fd, entry->d_name, tally);
    }
    closedir(dir);

    status.ACLineStatus = AcLineOf(tally);
    if (tally.batteryFds.empty()) {
        status.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
        return;
    }
    unsigned percent;
    int flags = -1;
    if (BatteryPercent(tally, percent)) {
        status.BatteryLifePercent = static_cast<BYTE>(percent);
        flags = FlagsOfPercent(percent);
    } else {
        flags = AgreedLevelFlags(tally);
    }
    if (flags >= 0)
        status.BatteryFlag = static_cast<BYTE>(flags | (tally.anyCharging ? BATTERY_FLAG_CHARGING : 0));
    uint64_t seconds;
    if (tally.batteryFds.size() == 1 && status.ACLineStatus != AC_LINE_ONLINE
        && ReadNumber(tally.batteryFds[0], "time_to_empty_now", kMaxSeconds, seconds))
        status.BatteryLifeTime = static_cast<DWORD>(seconds);
}

} // namespace platform
