// One reading of the power status from a folder's supplies, however their
// values are read: the charger state, the level, its flags and the time
// left, combined from the supplies' attributes.
#ifndef CELLORA_BATTERY_POWER_READING_H
#define CELLORA_BATTERY_POWER_READING_H

#include <cstdint>
#include <list>
#include <string>

#include "supply.h"
#include "coredll/coredll.h"

namespace platform::battery {

// The values each battery was last read well with, kept from one reading
// to the next: through a bad reading of a battery that is there, and for a
// while after it was last found, so that a battery gone for a moment (its
// driver loaded again, the batteries listed again after a resume) keeps its
// level.
class LastGood {
public:
    // How long a battery that a reading doesn't find keeps its level: a
    // few minutes, on a clock that stands still while the machine sleeps.
    static constexpr uint64_t kKeepGoneMs = 5 * 60 * 1000;

    struct Battery {
        std::string name;
        uint64_t values[kAttributeCount];
        unsigned known = 0;  // a bit for each attribute held in values
        bool counted = false;
        uint64_t seenMs = 0;  // when a reading last found it

        void Keep(Attribute attribute, uint64_t value);
        bool Recall(Attribute attribute, uint64_t &value) const;
    };

    // A reading at nowMs begins: no battery counted yet.
    void Begin(uint64_t nowMs);
    // The battery the reading found under this name; the same battery
    // whatever entry of the folder the name leads to now.
    Battery &Of(const std::string &name);
    // The reading is over: a battery not found since longer than
    // kKeepGoneMs, or never read well, is forgotten.
    void End();
    // The batteries kept, found by this reading (counted) or not.
    std::list<Battery> &Batteries() { return batteries_; }

private:
    // A list, so that a reading's hold on one battery stays good while it
    // finds the next.
    std::list<Battery> batteries_;
    uint64_t nowMs_ = 0;
};

// Fills every field of status from one reading of source's supplies:
// unknown values wherever they can't tell.  lastGood: what earlier readings
// read well, which this one keeps up to date and takes from, the reading
// made at nowMs on a clock that only moves on; null for a reading with
// nothing before it.
void ReadStatus(SupplySource &source, LastGood *lastGood, uint64_t nowMs, SYSTEM_POWER_STATUS_EX &status);

} // namespace platform::battery

#endif
