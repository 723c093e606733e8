// One power supply as a reading sees it: its kind, and its attributes'
// values, read when the reading asks for them, from a folder's files or,
// for the fuzz target, from bytes in memory.
#ifndef CELLORA_BATTERY_SUPPLY_H
#define CELLORA_BATTERY_SUPPLY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace platform::battery {

enum class Kind { Other, Charger, Battery };

// The attributes read after a supply's type and scope.
enum Attribute {
    kOnline,
    kPresent,
    kStatus,
    kCapacity,
    kCapacityLevel,
    kEnergyNow,
    kEnergyFull,
    kChargeNow,
    kChargeFull,
    kTimeToEmpty,
    kAttributeCount
};

// Room for the longest value the class writes, with space to spare; a
// longer file is not an attribute of ours.
constexpr size_t kValueRoom = 64;

// One attribute's value, trimmed of surrounding white space.  Empty when
// the file is missing, unreadable, empty or longer than any value of ours.
// Default-constructed, it is empty.
class Value {
public:
    std::string_view Text() const { return text_; }

    // A plain decimal number from 0 to max: no sign, no other character.
    bool Number(uint64_t max, uint64_t &out) const;

    // Takes what one read of the file gave (n < 0: the read failed).
    void Take(ssize_t n);
    char *Buffer() { return buffer_; }

private:
    char buffer_[kValueRoom];
    std::string_view text_;
};

// Which kind a supply of this type and scope is: a charger (Mains, USB and
// the older USB_* types, Wireless), a battery, or neither.  A Device-scope
// supply powers a mouse or a headset, not this machine, and is neither.
Kind KindOf(std::string_view type, std::string_view scope);

// A supply the folder lists.
struct Supply {
    std::string name;
    Kind kind = Kind::Other;
};

// What a reading reads through: the supplies a folder lists, and the
// attributes of its chargers and batteries.
class SupplySource {
public:
    virtual std::vector<Supply> &Supplies() = 0;
    // The attribute as it reads now; an empty value when it can't be read.
    virtual void Read(Supply &supply, Attribute attribute, Value &value) = 0;
    // Whether the list of supplies could be read at all: only a whole list
    // tells that there is no battery.
    virtual bool Listed() const { return true; }

protected:
    ~SupplySource() = default;
};

} // namespace platform::battery

#endif
