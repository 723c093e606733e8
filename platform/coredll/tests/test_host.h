// A host with a virtual clock for the core's tests: waiting moves the clock
// straight to the deadline, and nothing left to wait for ends the loop.
#ifndef CELLORA_COREDLL_TESTS_TEST_HOST_H
#define CELLORA_COREDLL_TESTS_TEST_HOST_H

#include <functional>

#include "coredll/host.h"
#include "power_status.h"

class TestHost : public platform::Host {
public:
    uint64_t now = 0;
    int idles = 0;
    // Called on each wait before the clock moves, for input of the test's own.
    std::function<void()> onWait;

    TestHost() { platform::SetHost(this); }
    ~TestHost() override { platform::SetHost(nullptr); }

    uint64_t NowMs() override { return now; }
    void Wait(uint64_t deadline) override
    {
        if (onWait) {
            auto f = onWait;
            onWait = nullptr;
            f();
            return;
        }
        if (deadline == UINT64_MAX)
            PostQuitMessage(0);
        else
            now = deadline;
    }
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override { status = platform::UnknownPowerStatus(); }
    void Idle() override { ++idles; }
};

#endif
