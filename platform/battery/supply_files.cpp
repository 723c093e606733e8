#include "supply_files.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform::battery {
namespace {

constexpr const char *kAttributeNames[kAttributeCount] = {
    "online",     "present",     "status",    "capacity",   "capacity_level",
    "energy_now", "energy_full", "charge_now", "charge_full", "time_to_empty_now",
};

bool OutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

// Room for a supply's name, a slash and the longest attribute name.
constexpr size_t kPathRoom = NAME_MAX + 32;

// "name/attribute" into path; false when it doesn't fit.
bool Join(char (&path)[kPathRoom], const std::string &name, const char *attribute)
{
    size_t length = std::strlen(attribute);
    if (name.size() + 1 + length >= kPathRoom)
        return false;
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '/';
    std::memcpy(path + name.size() + 1, attribute, length + 1);
    return true;
}

} // namespace

SupplyFiles::SupplyFiles(const std::string &folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && !(dir_ = fdopendir(fd))) {
        int error = errno;
        close(fd);
        errno = error;
    }
    if (!dir_) {
        listError_ = errno ? errno : EIO;
        return;
    }
    while (const dirent *entry = readdir(dir_)) {
        if (entry->d_name[0] == '.')
            continue;
        Supply &supply = supplies_.emplace_back();
        supply.name = entry->d_name;
        // Following a symbolic link, as the class's entries are; anything
        // that isn't a folder in the end has no type and is skipped.  The
        // scope matters only to a charger or a battery.
        char path[kPathRoom];
        Value type, scope;
        int error = Join(path, supply.name, "type") ? ReadFile(path, type) : 0;
        if (!OutOfDescriptors(error) && KindOf(type.Text(), {}) != Kind::Other && Join(path, supply.name, "scope"))
            error = ReadFile(path, scope);
        // Without descriptors to tell what the supplies are, the list
        // tells nothing, least of all that there is no battery.
        if (OutOfDescriptors(error)) {
            supplies_.clear();
            listError_ = error;
            return;
        }
        supply.kind = KindOf(type.Text(), scope.Text());
    }
}

SupplyFiles::~SupplyFiles()
{
    if (dir_)
        closedir(dir_);
}

void SupplyFiles::Read(Supply &supply, Attribute attribute, Value &value)
{
    char path[kPathRoom];
    if (dir_ && Join(path, supply.name, kAttributeNames[attribute]))
        ReadFile(path, value);
    else
        value.Take(-1);
}

// Opened as any file is: one whose open or read never comes back (a
// controller that stopped answering) holds up the thread reading it, which
// is not the program's loop.  The class hands over a whole value in one
// read; a file that fills the buffer is longer than any value of ours.
int SupplyFiles::ReadFile(const char *path, Value &value)
{
    int fd = openat(dirfd(dir_), path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        value.Take(-1);
        return errno;
    }
    ssize_t n;
    do
        n = read(fd, value.Buffer(), kValueRoom);
    while (n < 0 && errno == EINTR);
    value.Take(n);
    close(fd);
    return 0;
}

void Read(FolderReading &reading)
{
    SupplyFiles files(reading.folder);
    ReadStatus(files, &reading.lastGood, reading.nowMs, reading.status);
    reading.error = files.ListError();
}

} // namespace platform::battery
