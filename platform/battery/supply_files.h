// The files of a power-supply folder, kept open from one reading to the
// next.  The kernel hands out a fresh value each time an attribute is read
// from its start, so a reading after the first is one pread per attribute
// instead of a walk, an open and a close each.
//
// The kept files are dropped and the folder read afresh whenever they might
// no longer be the folder's: its path names another folder (a folder on the
// way renamed), or a kept attribute's device went away (ENODEV), and then
// - in the kernel's own folder, its list of supplies changed: the class
//   adds and removes entries as devices come and go, and the kernel counts
//   every such event in /sys/kernel/uevent_seqnum, so the list is looked
//   at only when that count moved;
// - in a folder on a local disk or in memory (the ones tests and demos
//   make), inotify saw anything written, made, removed, renamed or
//   re-permitted in it or in a supply's folder.
// Elsewhere nothing would tell, and every reading is made afresh.
#ifndef CELLORA_BATTERY_SUPPLY_FILES_H
#define CELLORA_BATTERY_SUPPLY_FILES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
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

// A supply the folder lists.  Only chargers and system batteries (Kind
// other than Other) keep their folder and attribute files open.
struct Supply {
    std::string name;
    ino_t ino = 0;  // as the listing gives it: a new device has a new one
    Kind kind = Kind::Other;
    int folderFd = -1;
    int fds[kAttributeCount];
    bool counted = false;  // a present system battery, in the reading under way
};

class SupplyFiles {
public:
    enum class Keeping {
        Never,      // every Update reads the folder afresh
        Auto,       // as the folder's file system allows, as above
        ByListing,  // as in the kernel's folder, whatever the file system
    };

    SupplyFiles(std::string folder, Keeping keeping);
    ~SupplyFiles();
    SupplyFiles(const SupplyFiles &) = delete;
    SupplyFiles &operator=(const SupplyFiles &) = delete;

    // Makes the kept files the folder's own, reading it afresh when they
    // might not be.  False when the folder can't be read at all.
    bool Update();
    // Drops the kept files and reads the folder afresh.
    bool Reload();

    std::vector<Supply> &Supplies() { return supplies_; }

    // One attribute of a charger or battery, read from its start.
    void Read(Supply &supply, Attribute attribute, Value &value);

    // A kept file's device went away since the last Update or Reload: what
    // was read since may be stale.
    bool Lost() const { return lost_; }

private:
    // What tells that the kept files may be stale.
    enum class Check { None, Listing, Events };

    bool Current();
    bool PathNamesFolder() const;
    void StopWatching();
    bool ListingUnchanged();
    bool ReadEventCount(uint64_t &count);
    void Close();
    void Watch(const std::string &path);
    bool WatchFoldersAbove();
    void AddSupply(const char *name, ino_t ino);

    std::string folder_;
    Keeping keeping_;
    Check check_ = Check::None;
    DIR *dir_ = nullptr;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int notifyFd_ = -1;
    bool checkPath_ = true;   // whether the path may come to name another folder
    int eventCountFd_ = -1;   // the kernel's count of device events, or -1
    uint64_t eventCount_ = 0; // as read before the list was last looked at
    std::vector<Supply> supplies_;
    bool lost_ = false;
};

} // namespace platform::battery

#endif
