#include "battery/supply_files.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace platform::battery {
namespace {

constexpr int kUnopened = -2;
constexpr int kMissing = -1;

constexpr const char *kAttributeNames[kAttributeCount] = {
    "online",     "present",     "status",    "capacity",   "capacity_level",
    "energy_now", "energy_full", "charge_now", "charge_full", "time_to_empty_now",
};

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

// What a supply's type and scope are stays as long as the supply does, so
// they are read once, when it is found.
void ReadOnce(int folderFd, const char *name, Value &value)
{
    int fd = OpenAttribute(folderFd, name);
    if (fd < 0) {
        value.Take(-1);
        return;
    }
    value.Take(ReadFromStart(fd, value));
    close(fd);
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

// Whether the kept files are still the folder's.
bool SupplyFiles::Current()
{
    if (!keep_ || !dir_)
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
    int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!(dir_ = fdopendir(fd))) {
        close(fd);
        return false;
    }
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
    if (fd < 0)
        return;
    Value type, scope;
    ReadOnce(fd, "type", type);
    ReadOnce(fd, "scope", scope);
    Kind kind = KindOf(type.Text(), scope.Text());
    if (kind == Kind::Other) {
        close(fd);
        return;
    }
    supply.kind = kind;
    supply.folderFd = fd;
}

void SupplyFiles::Read(Supply &supply, Attribute attribute, Value &value)
{
    int &fd = supply.fds[attribute];
    if (fd == kUnopened) {
        fd = OpenAttribute(supply.folderFd, kAttributeNames[attribute]);
        // Only a file that isn't there is taken as staying away; anything
        // else (out of descriptors, say) is tried again next time.
        if (fd < 0)
            fd = errno == ENOENT ? kMissing : kUnopened;
    }
    if (fd < 0) {
        value.Take(-1);
        return;
    }
    ssize_t n = ReadFromStart(fd, value);
    if (n < 0 && errno == ENODEV)
        lost_ = true;
    value.Take(n);
}

} // namespace platform::battery
