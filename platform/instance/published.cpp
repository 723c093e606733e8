#include "instance/published.h"

#include <stdio.h>

#include "coredll/copies.h"
#include "coredll/printable.h"
#include "coredll/utf.h"

namespace platform {

namespace {

// " (process P)", or nothing when P is not known.  The messages are built
// by appending: GCC 12 at -O3 takes a literal + std::string for an
// overlapping copy and warns.
std::string ProcessNote(pid_t pid)
{
    std::string note;
    if (pid > 0)
        note.append(" (process ").append(std::to_string(pid)).append(")");
    return note;
}

} // namespace

void PublishedWindows::Open(const char *program)
{
    program_ = program;
    registry_ = std::make_unique<InstanceRegistry>();
    if (!registry_->Open()) {
        fprintf(stderr, "%s: %s; not checking for another copy\n", program, registry_->Error().c_str());
        registry_.reset();
    }
}

HWND PublishedWindows::Find(LPCWSTR className, LPCWSTR title)
{
    if (!registry_)
        return nullptr;
    HWND found = registry_->Find(className, title);
    Note();
    if (found && title)
        foundTitles_[found] = title;
    return found;
}

BOOL PublishedWindows::Raise(HWND foreign, std::string &told, const std::string &activation)
{
    RaisedCopy raised;
    if (!registry_ || !IsForeignHandle(foreign))
        return FALSE;
    if (!registry_->Raise(foreign, &raised, activation)) {
        if (raised.pid <= 0)
            return FALSE; // no copy of ours was ever behind that handle
        // The launch that found it ends all the same: its user must know
        // that nothing was brought forward.
        std::string line = program_;
        line.append(": the running copy").append(ProcessNote(raised.pid));
        line.append(" closed before it could be brought to the front; start ").append(program_).append(" again");
        fprintf(stderr, "%s\n", line.c_str());
        return FALSE;
    }
    told = program_;
    if (!raised.answered) {
        // Found all the same, as a hung window is: a second copy would
        // run beside it.
        told.append(": the running copy").append(ProcessNote(raised.pid));
        told.append(" does not answer; not starting another");
        return TRUE;
    }
    auto title = foundTitles_.find(WithoutOwnedFlag(foreign));
    told.append(": ").append(title != foundTitles_.end() ? Printable(ToUtf8(title->second)) : "another copy");
    told.append(" is already running");
    if (!raised.where.empty())
        told.append(" ").append(Printable(raised.where));
    told.append(ProcessNote(raised.pid));
    // A window's desktop may let it come forward only with the launch's
    // token: without one, what was done is the asking.
    if (activation.empty() && raised.where.rfind("in a window", 0) == 0)
        told.append("; asked it to come to the front (the desktop may show it as ready instead)");
    else
        told.append("; brought it to the front");
    return TRUE;
}

void PublishedWindows::Created(HWND hwnd, LPCWSTR className, LPCWSTR title)
{
    if (!registry_ || !className)
        return;
    registry_->Publish(hwnd, className, title ? title : u"");
    Note();
}

void PublishedWindows::Note()
{
    std::string notice = registry_->TakeNotice();
    if (!notice.empty())
        fprintf(stderr, "%s: %s\n", program_.c_str(), notice.c_str());
}

void PublishedWindows::Destroyed(HWND hwnd)
{
    if (!registry_)
        return;
    registry_->Withdraw(hwnd);
}

int PublishedWindows::Fd() const
{
    return registry_ ? registry_->Fd() : -1;
}

void PublishedWindows::Serve(const std::function<std::string(HWND local, const std::string &activation)> &onRaise)
{
    if (!registry_)
        return;
    registry_->Serve([this, &onRaise](HWND local, std::string &where) {
        if (!IsWindow(local))
            return false;
        where = onRaise(local, registry_->RaiseActivation());
        return true;
    });
}

void PublishedWindows::Close()
{
    registry_.reset();
}

} // namespace platform
