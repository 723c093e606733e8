#include "instance/published.h"

#include <stdio.h>

#include "coredll/printable.h"
#include "coredll/utf.h"
#include "coredll/window.h"

namespace platform {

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
    if (found && title)
        foundTitles_[found] = title;
    return found;
}

BOOL PublishedWindows::Raise(HWND foreign, std::string &told, const std::string &activation)
{
    RaisedCopy raised;
    if (!registry_ || !IsForeignHandle(foreign) || !registry_->Raise(foreign, &raised, activation))
        return FALSE;
    auto title = foundTitles_.find(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(foreign) & ~UINT_PTR(1)));
    std::string who = title != foundTitles_.end() ? Printable(ToUtf8(title->second)) : "another copy";
    told = program_ + ": " + who + " is already running";
    if (!raised.where.empty())
        told += " " + Printable(raised.where);
    told += " (process " + std::to_string(raised.pid) + "); brought it to the front";
    return TRUE;
}

void PublishedWindows::Created(HWND hwnd, LPCWSTR className, LPCWSTR title)
{
    if (registry_ && className)
        registry_->Publish(hwnd, className, title ? title : u"");
}

void PublishedWindows::Created(HWND hwnd)
{
    Window *w = FromHandle(hwnd);
    if (w && w->cls)
        Created(hwnd, w->cls->name.c_str(), w->text.c_str());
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
        if (!FromHandle(local))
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
