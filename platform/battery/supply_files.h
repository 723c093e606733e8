// The files of a power-supply folder, kept open from one reading to the
// next.  The kernel hands out a fresh value each time an attribute is read
// from its start, so a reading after the first is one pread per attribute
// instead of a walk, an open and a close each.
//
// Only the kernel's own folder can be kept so: there an attribute's file
// stays the same file for as long as its device is there, and the class
// adds and removes entries as devices come and go, each such event counted
// in /sys/kernel/uevent_seqnum.  So the list of supplies is looked at again
// only when that count moved, and the kept files are dropped and the folder
// read afresh when the list changed or a kept attribute's device went away
// (ENODEV).  Any other folder (the ones tests and demos make) is read
// afresh at every reading, which sees whatever was done to it, and keeps
// nothing open once the reading is done.
//
// The files held open, kept or only for one reading, stay within a budget
// that leaves the process room for everything else: an eighth of its
// descriptors, and no more than a few laptops' supplies need.  A supply
// past it is read by its name, each attribute opened, read and closed.
#ifndef CELLORA_BATTERY_SUPPLY_FILES_H
#define CELLORA_BATTERY_SUPPLY_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/types.h>

#include "battery/supply.h"

namespace platform::battery {

class SupplyFiles final : public SupplySource {
public:
    // Read afresh at every Update.
    explicit SupplyFiles(std::string folder);
    // Kept from one Update to the next, as the kernel's folder allows:
    // eventCountPath holds the count of device events (the kernel's is
    // /sys/kernel/uevent_seqnum).  Without a count to read, the list is
    // looked at at every Update.
    SupplyFiles(std::string folder, std::string eventCountPath);
    ~SupplyFiles();
    SupplyFiles(const SupplyFiles &) = delete;
    SupplyFiles &operator=(const SupplyFiles &) = delete;

    // Makes the kept files the folder's own, reading it afresh when they
    // might not be.  False when the folder can't be read at all, with errno
    // telling why.
    bool Update();
    // Drops the kept files and reads the folder afresh.
    bool Reload();
    // The reading is over: a folder read afresh lets go of its files.
    void Done();

    const std::string &Folder() const { return folder_; }
    std::vector<Supply> &Supplies() override { return supplies_; }
    Listing ListingState() const override { return listing_; }
    // EMFILE or ENFILE when the last Reload ran out of descriptors, for the
    // folder or a supply in it; else 0.
    int DescriptorsError() const { return descriptorsError_; }

    // One attribute of a charger or battery, read from its start.
    void Read(Supply &supply, Attribute attribute, Value &value) override;

    // A kept file's device went away since the last Update or Reload: what
    // was read since may be stale.
    bool Lost() const { return lost_; }

private:
    bool Current();
    bool ListingUnchanged();
    bool ReadEventCount(uint64_t &count);
    void Close();
    void AddSupply(const char *name, ino_t ino);
    int Hold(int fd);

    std::string folder_;
    std::string eventCountPath_;  // empty: read afresh every time
    bool keep_ = false;
    DIR *dir_ = nullptr;
    int eventCountFd_ = -1;   // the count of device events, or -1
    uint64_t eventCount_ = 0; // as read before the list was last looked at
    std::vector<Supply> supplies_;
    size_t budget_ = 0;       // how many supply files may be held open
    size_t held_ = 0;         // how many are
    Listing listing_ = Listing::Unreadable;
    bool unread_ = false;     // a supply's kind couldn't be told: list it again
    int descriptorsError_ = 0;
    bool lost_ = false;
};

} // namespace platform::battery

#endif
