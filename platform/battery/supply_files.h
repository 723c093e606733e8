// The files of a power-supply folder, read afresh for one reading: the
// folder listed, each supply's type (and scope) read to tell its kind, then
// each attribute the reading asks for opened, read and closed by its name.
// Only the folder itself is held open, and only while the reading lasts,
// so whatever is done to it between readings (supplies coming and going,
// the whole folder replaced or unmounted) is seen at the next one.
#ifndef CELLORA_BATTERY_SUPPLY_FILES_H
#define CELLORA_BATTERY_SUPPLY_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include <dirent.h>

#include "power_reading.h"
#include "supply.h"
#include "coredll/coredll.h"

namespace platform::battery {

class SupplyFiles final : public SupplySource {
public:
    // Lists the folder.
    explicit SupplyFiles(const std::string &folder);
    ~SupplyFiles();
    SupplyFiles(const SupplyFiles &) = delete;
    SupplyFiles &operator=(const SupplyFiles &) = delete;

    // Why the folder couldn't be listed, as an errno value; 0 when it was.
    int ListError() const { return listError_; }

    std::vector<Supply> &Supplies() override { return supplies_; }
    bool Listed() const override { return listError_ == 0; }
    // One attribute of a supply, as it reads now.
    void Read(Supply &supply, Attribute attribute, Value &value) override;

private:
    // path: under the folder, as "BAT0/capacity".  0, or why the file
    // couldn't be opened.
    int ReadFile(const char *path, Value &value);

    DIR *dir_ = nullptr;
    int listError_ = 0;
    std::vector<Supply> supplies_;
};

// One reading of a folder, with what it is given and what it gives back.
struct FolderReading {
    std::string folder;
    // What earlier readings read well, kept up to date by this one.
    LastGood lastGood;
    // When the reading is made, on the clock lastGood goes by.
    uint64_t nowMs = 0;
    SYSTEM_POWER_STATUS_EX status{};
    // Why the folder couldn't be listed, as an errno value; 0 when it was.
    int error = 0;
};

// Reads the folder afresh into reading.
void Read(FolderReading &reading);

} // namespace platform::battery

#endif
