// The one fake host of the in-process tests: a virtual clock that a wait
// moves straight to its deadline, a power reading the test sets, and the
// frames the core presents kept for the test to read.  Nothing left to
// wait for ends the loop.  Made, it is the host in use; gone, it no longer
// is.
#ifndef CELLORA_COREDLL_TESTS_TEST_HOST_H
#define CELLORA_COREDLL_TESTS_TEST_HOST_H

#include <functional>

#include "seam/host.h"
#include "power_status.h"

class TestHost : public platform::Host {
public:
    uint64_t now = 0;
    // What a reading gives, unless readPower reads it.
    SYSTEM_POWER_STATUS_EX power = platform::UnknownPowerStatus();
    std::function<void(SYSTEM_POWER_STATUS_EX &)> readPower;
    // Called once on the next wait (before the clock moves) or poll, for
    // input of the test's own.
    std::function<void()> onWait;
    std::function<void()> onPoll;
    int presented = 0;
    platform::Frame frame;  // the last presented

    TestHost() { platform::SetHost(this); }
    ~TestHost() override
    {
        if (&platform::CurrentHost() == this)
            platform::SetHost(nullptr);
    }

    uint64_t NowMs() override { return now; }
    void Wait(uint64_t deadline) override
    {
        if (Take(onWait))
            return;
        if (deadline == UINT64_MAX)
            PostQuitMessage(0);
        else
            now = deadline;
    }
    void Poll() override { Take(onPoll); }
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override
    {
        if (readPower)
            readPower(status);
        else
            status = power;
    }
    void Present(const platform::Frame &f) override
    {
        ++presented;
        frame = f;
    }

private:
    static bool Take(std::function<void()> &hook)
    {
        if (!hook)
            return false;
        auto f = std::move(hook);
        hook = nullptr;
        f();
        return true;
    }
};

#endif
