// The single-copy registry as a host uses it: opened at start, each of our
// top-level windows published under its class and title, and the
// copies of other processes found and raised.  Shared by the terminal and
// window hosts, so a copy of either kind finds a copy of the other.
// Internal to the platform layer.
#ifndef CELLORA_INSTANCE_PUBLISHED_H
#define CELLORA_INSTANCE_PUBLISHED_H

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "instance/instance.h"

namespace platform {

class PublishedWindows {
public:
    // Opens the registry; when it can't be, says so on standard error
    // (prefixed with program) and the copy runs as if it were alone.  A
    // copy that answers for its class but can't be reached by the others
    // says so there as well, from Find or Created.
    void Open(const char *program);

    HWND Find(LPCWSTR className, LPCWSTR title);
    // Brings a window Find found to the front of its copy.  On success told
    // says so, for this copy's user: which window, where that copy shows
    // it, and its process; or, for a copy that is there but does not
    // answer, that it does not.  When the copy closed before it could be
    // raised, says so on standard error and returns FALSE.  activation,
    // this copy's token for bringing a window to the front, goes with the
    // request.
    BOOL Raise(HWND foreign, std::string &told, const std::string &activation = {});

    // A top-level window of ours now exists or has gone.
    void Created(HWND hwnd, LPCWSTR className, LPCWSTR title);
    void Created(HWND hwnd);
    void Destroyed(HWND hwnd);

    // Readable when another copy asks; Serve answers it.  -1 when closed.
    int Fd() const;
    // onRaise brings one of our live windows to the front, with the
    // asker's activation token if it sent one, and says where it is shown.
    void Serve(const std::function<std::string(HWND local, const std::string &activation)> &onRaise);

    // Withdraws everything published and lets another copy answer.
    void Close();

private:
    // What the registry has to tell this copy's user, on standard error.
    void Note();

    std::unique_ptr<InstanceRegistry> registry_; // while open
    std::string program_;
    std::map<HWND, std::u16string> foundTitles_; // of other copies' windows
};

} // namespace platform

#endif
