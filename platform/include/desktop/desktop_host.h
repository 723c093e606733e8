// A host of the real machine, as the terminal and window hosts start from:
// the monotonic clock, the desktop's services (desktop/desktop.h), the
// kernel's power through them, and the wait on the desktop's descriptors.  A
// host adds its display: the metrics, and the frames presented.
#ifndef CELLORA_DESKTOP_DESKTOP_HOST_H
#define CELLORA_DESKTOP_DESKTOP_HOST_H

#include "seam/host.h"
#include "desktop/desktop.h"

namespace platform {

class DesktopHost : public Host {
public:
    // program: the name the user's messages start with.
    explicit DesktopHost(const char *program) : desktop_(program) {}

    uint64_t NowMs() override;
    // Sleeps on the desktop's descriptors; with none left that could wake
    // it and no deadline, ends the program's loop.
    void Wait(uint64_t deadlineMs) override;
    // A wait that ends at once.
    void Poll() override { Wait(0); }
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override;

protected:
    Desktop desktop_;
};

} // namespace platform

#endif
