// What one refresh costs in process, beside the power-supply reads it
// starts with.  The supplies are read from $CELLORA_POWER_SUPPLY, as the
// program reads them, else from the kernel's folder.
//
//   BM_PowerSupplyRead   the reads alone, as the program makes them: one
//                        PowerSupplyReader read over and over, its files
//                        kept open in between
//   BM_PowerSupplyReadFresh  ReadPowerSupplies: the folder opened, walked
//                        and closed each time, as at start
//   BM_RefreshTick       a minute's tick through the real message loop: the
//                        WM_TIMER taken from the queue and dispatched to the
//                        program's window (reads, estimate, formatter, edit
//                        control), then the display writing the new report
//                        as the program does when its output is not a
//                        terminal
//   BM_RefreshNoReads    the same tick with a reading that costs nothing,
//                        to show what the reads leave over
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "battery/sysfs_power.h"
#include "coredll/host.h"
#include "shell.h"
#include "terminal/report_log.h"

namespace {

// The program's display when its output is not a terminal (the log of
// reports), into /dev/null so that what is measured is ours, not a disk's.
// The clock stands still until the benchmark moves it a minute on.
class BenchHost final : public platform::Host {
public:
    explicit BenchHost(int logFd) : log_(logFd) {}

    bool constantPower = false;
    uint64_t now = 0;
    HWND top = nullptr;

    uint64_t NowMs() override { return now; }
    void Wait(uint64_t deadlineMs) override
    {
        if (deadlineMs != UINT64_MAX)
            now = deadlineMs;
    }
    void ReadPower(SYSTEM_POWER_STATUS_EX &status) override
    {
        if (constantPower) {
            status = {};
            status.ACLineStatus = AC_LINE_OFFLINE;
            status.BatteryLifePercent = 77;
            return;
        }
        reader_.Read(status);
    }
    void Idle() override { log_.Update(top); }

private:
    platform::PowerSupplyReader reader_{platform::PowerSupplyFolder()};
    platform::terminal::ReportLog log_;
};

BenchHost &Program()
{
    static BenchHost *host = [] {
        int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        auto *h = new BenchHost(fd);
        platform::SetHost(h);
        HINSTANCE instance = platform::ProgramInstance();
        if (!RegisterMainClass(instance) || !CreateMainWindow(instance, SW_SHOW))
            return h;
        h->top = FindWindowW(TEXT("cellora"), nullptr);
        // The first report, as at start.
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) && msg.message != WM_TIMER)
            DispatchMessageW(&msg);
        return h;
    }();
    return *host;
}

void BM_PowerSupplyRead(benchmark::State &state)
{
    platform::PowerSupplyReader reader(platform::PowerSupplyFolder());
    SYSTEM_POWER_STATUS_EX status;
    for (auto _ : state) {
        reader.Read(status);
        benchmark::DoNotOptimize(status);
    }
}

void BM_PowerSupplyReadFresh(benchmark::State &state)
{
    const char *folder = platform::PowerSupplyFolder();
    SYSTEM_POWER_STATUS_EX status;
    for (auto _ : state) {
        platform::ReadPowerSupplies(folder, status);
        benchmark::DoNotOptimize(status);
    }
}

void Tick(benchmark::State &state, bool constantPower)
{
    BenchHost &host = Program();
    if (!host.top) {
        state.SkipWithError("the program's window could not be made");
        return;
    }
    host.constantPower = constantPower;
    MSG msg;
    for (auto _ : state) {
        // The previous tick's report reaches the display as the queue runs
        // empty, then the tick now due comes out of the queue.
        host.now += MINUTE_MS;
        if (!GetMessageW(&msg, nullptr, 0, 0) || msg.message != WM_TIMER) {
            state.SkipWithError("expected the minute's tick");
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    host.constantPower = false;
}

void BM_RefreshTick(benchmark::State &state) { Tick(state, false); }
void BM_RefreshNoReads(benchmark::State &state) { Tick(state, true); }

BENCHMARK(BM_PowerSupplyRead);
BENCHMARK(BM_PowerSupplyReadFresh);
BENCHMARK(BM_RefreshTick);
BENCHMARK(BM_RefreshNoReads);

} // namespace

BENCHMARK_MAIN();
