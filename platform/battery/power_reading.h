// One reading of the power status from a folder's supplies, however their
// values are read: the charger state, the level, its flags and the time
// left, combined from the supplies' attributes.
#ifndef CELLORA_BATTERY_POWER_READING_H
#define CELLORA_BATTERY_POWER_READING_H

#include <cstdint>
#include <list>
#include <string>

#include "battery/supply.h"
#include "coredll/coredll.h"

namespace platform::battery {

// The values each battery still there was last read well with, kept from
// one reading to the next.
class LastGood {
public:
    struct Battery {
        std::string name;
        ino_t ino = 0;
        uint64_t values[kAttributeCount];
        unsigned known = 0;  // a bit for each attribute held in values
        bool counted = false;

        void Keep(Attribute attribute, uint64_t value);
        bool Recall(Attribute attribute, uint64_t &value) const;
    };

    // A reading begins: no battery counted yet.
    void Begin();
    // The battery the reading counts under this name and entry.
    Battery &Of(const Supply &supply);
    // The reading is over: a battery it didn't count is gone.
    void End();
    // The folder can't be read: every battery is gone.
    void Clear() { batteries_.clear(); }

private:
    // A list, so that a reading's hold on one battery stays good while it
    // finds the next.
    std::list<Battery> batteries_;
};

// Fills every field of status from one reading of source's supplies:
// unknown values wherever they can't tell.  lastGood: what earlier readings
// read well, which this one keeps up to date and takes from; null for a
// reading with nothing before it.
void ReadStatus(SupplySource &source, LastGood *lastGood, SYSTEM_POWER_STATUS_EX &status);

} // namespace platform::battery

#endif
