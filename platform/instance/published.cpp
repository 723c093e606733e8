#include "instance/published.h"

#include <stdio.h>

#include "coredll/window.h"

namespace platform {

void PublishedWindows::Open(const char *program)
{
    registry_ = std::make_unique<InstanceRegistry>();
    if (!registry_->Open()) {
        fprintf(stderr, "%s: %s; not checking for another copy\n", program, registry_->Error().c_str());
        registry_.reset();
    }
}

HWND PublishedWindows::Find(LPCWSTR className, LPCWSTR title)
{
    return registry_ ? registry_->Find(className, title) : nullptr;
}

BOOL PublishedWindows::Raise(HWND foreign)
{
    return registry_ && IsForeignHandle(foreign) && registry_->Raise(foreign);
}

void PublishedWindows::Created(HWND hwnd)
{
    Window *w = FromHandle(hwnd);
    if (!registry_ || !w || !w->cls)
        return;
    registry_->Publish(hwnd, w->cls->name.c_str(), w->text.c_str());
    published_[hwnd] = w->text;
}

void PublishedWindows::Destroyed(HWND hwnd)
{
    if (!registry_)
        return;
    registry_->Withdraw(hwnd);
    published_.erase(hwnd);
}

void PublishedWindows::Republish()
{
    if (!registry_)
        return;
    for (auto &[hwnd, title] : published_) {
        Window *w = FromHandle(hwnd);
        if (w && w->cls && w->text != title) {
            registry_->Publish(hwnd, w->cls->name.c_str(), w->text.c_str());
            title = w->text;
        }
    }
}

int PublishedWindows::Fd() const
{
    return registry_ ? registry_->Fd() : -1;
}

void PublishedWindows::Serve(const std::function<void(HWND local)> &onRaise)
{
    if (!registry_)
        return;
    registry_->Serve([&onRaise](HWND local) {
        if (!FromHandle(local))
            return false;
        onRaise(local);
        return true;
    });
}

void PublishedWindows::Close()
{
    registry_.reset();
    published_.clear();
}

} // namespace platform
