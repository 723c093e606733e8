#include "battery/supply_files.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::battery {
namespace {

constexpr int kUnopened = -2;
constexpr int kMissing = -1;

// A laptop's adapter and battery hold about ten files; this is room for
// several of them.
constexpr size_t kMostHeld = 64;

constexpr const char *kAttributeNames[kAttributeCount] = {
    "online",     "present",     "status",    "capacity",   "capacity_level",
    "energy_now", "energy_full", "charge_now", "charge_full", "time_to_empty_now",
};

bool OutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

// How many supply files may be held open: an eighth of the process's
// descriptors, so that the rest stay free for everything else.
size_t Budget()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return kMostHeld;
    return static_cast<size_t>(std::min<rlim_t>(kMostHeld, limit.rlim_cur / 8));
}

// Non-blocking so that a pipe in place of an attribute can't stall a read.
int OpenAttribute(int folderFd, const char *name)
{
    return openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// The class hands over a whole value in one read from the start; a file
// that fills the buffer is longer than any value of ours.
ssize_t ReadFromStart(int fd, Value &value)
{
    ssize_t n;
    do
        n = pread(fd, value.Buffer(), kValueRoom, 0);
    while (n < 0 && errno == EINTR);
    return n;
}

// One attribute opened, read and closed: 0, or why it couldn't be opened.
int ReadOnce(int folderFd, const char *path, Value &value, bool &lost)
{
    value.Take(-1);
    int fd = OpenAttribute(folderFd, path);
    if (fd < 0)
        return errno;
    ssize_t n = ReadFromStart(fd, value);
    if (n < 0 && errno == ENODEV)
        lost = true;
    value.Take(n);
    close(fd);
    return 0;
}

} // namespace

SupplyFiles::SupplyFiles(std::string folder) : folder_(std::move(folder)) {}

SupplyFiles::SupplyFiles(std::string folder, std::string eventCountPath)
    : folder_(std::move(folder)), eventCountPath_(std::move(eventCountPath)), keep_(true)
{
}

SupplyFiles::~SupplyFiles()
{
    Close();
}

void SupplyFiles::Close()
{
    for (Supply &supply : supplies_) {
        for (int fd : supply.fds) {
            if (fd >= 0)
                close(fd);
        }
        if (supply.folderFd >= 0)
            close(supply.folderFd);
    }
    supplies_.clear();
    held_ = 0;
    if (dir_)
        closedir(dir_);
    dir_ = nullptr;
    if (eventCountFd_ >= 0)
        close(eventCountFd_);
    eventCountFd_ = -1;
}

bool SupplyFiles::Update()
{
    lost_ = false;
    return Current() || Reload();
}

void SupplyFiles::Done()
{
    if (!keep_)
        Close();
}

// Whether the kept files are still the folder's.
bool SupplyFiles::Current()
{
    if (!keep_ || !dir_ || unread_)
        return false;
    // No device came or went anywhere since the list was looked at.
    uint64_t count;
    bool counted = eventCountFd_ >= 0 && ReadEventCount(count);
    if (counted && count == eventCount_)
        return true;
    if (!ListingUnchanged())
        return false;
    if (counted)
        eventCount_ = count;
    return true;
}

bool SupplyFiles::ListingUnchanged()
{
    rewinddir(dir_);
    size_t i = 0;
    while (const dirent *entry = readdir(dir_)) {
        if (entry->d_name[0] == '.')
            continue;
        if (i == supplies_.size() || supplies_[i].ino != entry->d_ino || supplies_[i].name != entry->d_name)
            return false;
        ++i;
    }
    return i == supplies_.size();
}

bool SupplyFiles::ReadEventCount(uint64_t &count)
{
    Value value;
    value.Take(ReadFromStart(eventCountFd_, value));
    return value.Number(UINT64_MAX, count);
}

bool SupplyFiles::Reload()
{
    Close();
    lost_ = false;
    unread_ = false;
    descriptorsError_ = 0;
    budget_ = Budget();
    listing_ = Listing::Unreadable;
    int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && !(dir_ = fdopendir(fd))) {
        int error = errno;
        close(fd);
        errno = error;
    }
    if (!dir_) {
        if (OutOfDescriptors(errno)) {
            listing_ = Listing::OutOfDescriptors;
            descriptorsError_ = errno;
        }
        return false;
    }
    listing_ = Listing::Read;
    if (keep_ && !eventCountPath_.empty()) {
        // Read before the list is, so that any event after is seen.
        eventCountFd_ = open(eventCountPath_.c_str(), O_RDONLY | O_CLOEXEC);
        if (eventCountFd_ >= 0 && !ReadEventCount(eventCount_)) {
            close(eventCountFd_);
            eventCountFd_ = -1;
        }
    }
    while (const dirent *entry = readdir(dir_)) {
        if (entry->d_name[0] != '.')
            AddSupply(entry->d_name, entry->d_ino);
    }
    return true;
}

void SupplyFiles::AddSupply(const char *name, ino_t ino)
{
    Supply &supply = supplies_.emplace_back();
    supply.name = name;
    supply.ino = ino;
    for (int &fd : supply.fds)
        fd = kUnopened;
    // Following a symbolic link, as the class's entries are; anything that
    // isn't a folder in the end is skipped.
    int fd = openat(dirfd(dir_), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    int error = fd < 0 ? errno : 0;
    Value type, scope;
    if (fd >= 0)
        error = ReadOnce(fd, "type", type, lost_);
    if (fd >= 0 && !OutOfDescriptors(error))
        error = ReadOnce(fd, "scope", scope, lost_);
    if (OutOfDescriptors(error)) {
        // What it is can't be told now: the list is looked at again at the
        // next Update.
        supply.kind = Kind::Unread;
        unread_ = true;
        descriptorsError_ = error;
    } else if (fd >= 0) {
        supply.kind = KindOf(type.Text(), scope.Text());
    }
    if (fd >= 0 && (supply.kind == Kind::Charger || supply.kind == Kind::Battery))
        supply.folderFd = Hold(fd);
    else if (fd >= 0)
        close(fd);
}

// The descriptor, if the budget has room to hold it; else it is closed.
int SupplyFiles::Hold(int fd)
{
    if (held_ < budget_) {
        ++held_;
        return fd;
    }
    close(fd);
    return -1;
}

void SupplyFiles::Read(Supply &supply, Attribute attribute, Value &value)
{
    const char *name = kAttributeNames[attribute];
    int &fd = supply.fds[attribute];
    if (fd == kUnopened && supply.folderFd >= 0 && held_ < budget_) {
        int opened = OpenAttribute(supply.folderFd, name);
        if (opened < 0) {
            // Only a file that isn't there is taken as staying away;
            // anything else (out of descriptors, say) is tried again next
            // time.
            if (errno == ENOENT)
                fd = kMissing;
            value.Take(-1);
            return;
        }
        fd = opened;
        ++held_;
    }
    if (fd >= 0) {
        ssize_t n = ReadFromStart(fd, value);
        if (n < 0 && errno == ENODEV)
            lost_ = true;
        value.Take(n);
        return;
    }
    if (fd == kMissing) {
        value.Take(-1);
        return;
    }
    // Past the budget: opened, read and closed, from the supply's folder
    // when that is held, else by its name.
    int error = supply.folderFd >= 0
                    ? ReadOnce(supply.folderFd, name, value, lost_)
                    : ReadOnce(dirfd(dir_), (supply.name + "/" + name).c_str(), value, lost_);
    if (error == ENOENT)
        fd = kMissing;
}

} // namespace platform::battery
