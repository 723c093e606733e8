#include "battery/supply_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform::battery {
namespace {

constexpr int kUnopened = -2;
constexpr int kMissing = -1;

constexpr const char *kAttributeNames[kAttributeCount] = {
    "online",     "present",     "status",    "capacity",   "capacity_level",
    "energy_now", "energy_full", "charge_now", "charge_full", "time_to_empty_now",
};

// Whatever may change what a folder's names lead to, or what they hold.
constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
                              | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// File systems where inotify reports every change made on this machine.
bool ReportsEveryChange(decltype(statfs::f_type) type)
{
    switch (type) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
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

// An absolute path through real folders only (no symbolic link, no "..")
// can come to name another folder only by one of its folders being
// renamed: never in the kernel's folders, and seen by a watch elsewhere.
// Any other path is looked up again at every reading.
bool IsPlainPath(const std::string &path)
{
    char *real = realpath(path.c_str(), nullptr);
    bool plain = real && path == real;
    free(real);
    return plain;
}

Kind KindOf(std::string_view type)
{
    if (type == "Battery")
        return Kind::Battery;
    if (type == "Mains" || type == "USB" || type.starts_with("USB_") || type == "Wireless")
        return Kind::Charger;
    return Kind::Other;
}

} // namespace

bool Value::Number(uint64_t max, uint64_t &out) const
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

void Value::Take(ssize_t n)
{
    text_ = {};
    if (n < 0 || static_cast<size_t>(n) >= kValueRoom)
        return;
    size_t total = static_cast<size_t>(n);
    size_t begin = 0;
    while (begin < total && IsSpace(buffer_[begin]))
        ++begin;
    while (total > begin && IsSpace(buffer_[total - 1]))
        --total;
    text_ = std::string_view(buffer_ + begin, total - begin);
}

SupplyFiles::SupplyFiles(std::string folder, Keeping keeping) : folder_(std::move(folder)), keeping_(keeping) {}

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
    if (notifyFd_ >= 0)
        close(notifyFd_);
    notifyFd_ = -1;
    if (eventCountFd_ >= 0)
        close(eventCountFd_);
    eventCountFd_ = -1;
    check_ = Check::None;
    checkPath_ = true;
}

bool SupplyFiles::Update()
{
    lost_ = false;
    return Current() || Reload();
}

// Whether the kept files are still the folder's.
bool SupplyFiles::Current()
{
    if (check_ == Check::None)
        return false;
    if (checkPath_ && !PathNamesFolder())
        return false;
    if (check_ == Check::Listing) {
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
    // Any event at all: the watches are made afresh with the files.
    char events[sizeof(inotify_event) + NAME_MAX + 1];
    return read(notifyFd_, events, sizeof events) < 0 && errno == EAGAIN;
}

// Whether the path still names the folder read.
bool SupplyFiles::PathNamesFolder() const
{
    struct stat st;
    return stat(folder_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

void SupplyFiles::StopWatching()
{
    close(notifyFd_);
    notifyFd_ = -1;
    check_ = Check::None;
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

// Watches the folders on the way to this one: the one holding it for its
// name being taken by another (the folder itself sends nothing when it is
// removed while held open), those above for being renamed.
bool SupplyFiles::WatchFoldersAbove()
{
    constexpr uint32_t kSelf = IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;
    size_t slash = folder_.rfind('/');
    if (folder_ == "/" || slash == std::string::npos)
        return folder_ == "/";
    std::string holder = slash == 0 ? "/" : folder_.substr(0, slash);
    if (inotify_add_watch(notifyFd_, holder.c_str(), kSelf | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
        return false;
    while (slash > 0) {
        slash = folder_.rfind('/', slash - 1);
        if (slash > 0 && inotify_add_watch(notifyFd_, folder_.substr(0, slash).c_str(), kSelf) < 0)
            return false;
    }
    return true;
}

// Adds a folder to the watch; a folder that can't be watched can't be kept.
void SupplyFiles::Watch(const std::string &path)
{
    if (check_ != Check::Events)
        return;
    if (inotify_add_watch(notifyFd_, path.c_str(), kChanges) < 0 && errno != ENOTDIR && errno != ENOENT)
        StopWatching();
}

bool SupplyFiles::Reload()
{
    Close();
    lost_ = false;
    int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    struct statfs fs;
    if (fstat(fd, &st) != 0 || fstatfs(fd, &fs) != 0 || !(dir_ = fdopendir(fd))) {
        close(fd);
        return false;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    bool sysfs = fs.f_type == SYSFS_MAGIC;
    if (keeping_ == Keeping::ByListing) {
        check_ = Check::Listing;
    } else if (keeping_ == Keeping::Auto && sysfs) {
        check_ = Check::Listing;
        checkPath_ = !IsPlainPath(folder_);
        // Read before the list is, so that any event after is seen.
        eventCountFd_ = open("/sys/kernel/uevent_seqnum", O_RDONLY | O_CLOEXEC);
        if (eventCountFd_ >= 0 && !ReadEventCount(eventCount_)) {
            close(eventCountFd_);
            eventCountFd_ = -1;
        }
    } else if (keeping_ == Keeping::Auto && ReportsEveryChange(fs.f_type)) {
        notifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        check_ = notifyFd_ >= 0 ? Check::Events : Check::None;
        Watch(folder_);
        // Should the path have been given another folder before the watch
        // was made, the watch isn't on the folder read.
        if (check_ == Check::Events && !PathNamesFolder())
            StopWatching();
        if (check_ == Check::Events && IsPlainPath(folder_))
            checkPath_ = !WatchFoldersAbove();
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
    // Watched before it is opened: a change made in between is seen next time.
    Watch(folder_ + "/" + name);
    // Following a symbolic link, as the class's entries are; anything that
    // isn't a folder in the end is skipped.
    int fd = openat(dirfd(dir_), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    Value type, scope;
    ReadOnce(fd, "type", type);
    Kind kind = KindOf(type.Text());
    // A Device-scope supply powers a mouse or a headset, not this machine.
    if (kind != Kind::Other) {
        ReadOnce(fd, "scope", scope);
        if (scope.Text() == "Device")
            kind = Kind::Other;
    }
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
