// What one refresh costs in process, beside the power-supply reads it
// starts with.  The supplies are read from $CELLORA_POWER_SUPPLY, as the
// program reads them, else from the kernel's folder.  Information only:
// what a user pays is the whole process's CPU a tick, which bench/run
// measures over real minutes.
//
//   BM_PowerSupplyRead   the reads alone, as the program makes them: one
//                        PowerSupplyReader read over and over, each reading
//                        made on its thread and waited for
//   BM_PowerSupplyReadHere
//                        the same folder read on the calling thread, with
//                        nothing kept from one reading to the next: what
//                        handing the reads to the reader's thread costs
//   BM_RefreshTick       a minute's tick through the real message loop: the
//                        WM_TIMER taken from the queue and dispatched to the
//                        program's window (reads, estimate, formatter, edit
//                        control), then the display writing the new report
//                        as the program does when its output is not a
//                        terminal
//   BM_RefreshNoReads    the same tick with a reading that costs nothing,
//                        to show what the reads leave over
//   ..._Cold             the same with the caches flushed before each one,
//                        as after a minute's sleep: a buffer larger than the
//                        last-level cache is written through, outside the
//                        time measured
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "battery/sysfs_power.h"
#include "seam/host.h"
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
    void Present(const platform::Frame &frame) override { log_.Update(frame); }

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

// Twice the largest cache the kernel lists for the first processor, or
// 64 MiB when it lists none (sysconf's figure can be the whole package's,
// many times what one processor reaches).
size_t FlushBytes()
{
    size_t largest = 0;
    for (int index = 0; index < 8; ++index) {
        std::string path = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size";
        FILE *file = std::fopen(path.c_str(), "r");
        if (!file)
            break;
        unsigned long kib = 0;
        if (std::fscanf(file, "%luK", &kib) == 1)
            largest = std::max(largest, static_cast<size_t>(kib) << 10);
        std::fclose(file);
    }
    return largest ? 2 * largest : size_t{64} << 20;
}

// Writes one byte in every cache line of the buffer, which leaves none of
// what ran before in any cache.
void FlushCaches()
{
    static std::vector<unsigned char> buffer(FlushBytes());
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i]++;
    benchmark::ClobberMemory();
}

// Runs step once an iteration, after flushing the caches when cold; a
// cold iteration's time is taken by hand so that the flush stays out of it.
template <typename Step>
void Iterate(benchmark::State &state, bool cold, Step step)
{
    for (auto _ : state) {
        if (!cold) {
            if (!step())
                break;
            continue;
        }
        FlushCaches();
        auto start = std::chrono::steady_clock::now();
        bool ok = step();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok)
            break;
    }
}

// here: on the calling thread rather than the reader's.
void Read(benchmark::State &state, bool cold, bool here)
{
    const char *folder = platform::PowerSupplyFolder();
    platform::PowerSupplyReader reader(folder);
    SYSTEM_POWER_STATUS_EX status;
    Iterate(state, cold, [&] {
        if (here)
            platform::ReadPowerSupplies(folder, status);
        else
            reader.Read(status);
        benchmark::DoNotOptimize(status);
        return true;
    });
}

void Tick(benchmark::State &state, bool constantPower, bool cold)
{
    BenchHost &host = Program();
    if (!host.top) {
        state.SkipWithError("the program's window could not be made");
        return;
    }
    host.constantPower = constantPower;
    MSG msg;
    Iterate(state, cold, [&] {
        // The previous tick's report reaches the display as the queue runs
        // empty, then the tick now due comes out of the queue.
        host.now += MINUTE_MS;
        if (!GetMessageW(&msg, nullptr, 0, 0) || msg.message != WM_TIMER) {
            state.SkipWithError("expected the minute's tick");
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        return true;
    });
    host.constantPower = false;
}

void BM_PowerSupplyRead(benchmark::State &state) { Read(state, false, false); }
void BM_PowerSupplyRead_Cold(benchmark::State &state) { Read(state, true, false); }
void BM_PowerSupplyReadHere(benchmark::State &state) { Read(state, false, true); }
void BM_PowerSupplyReadHere_Cold(benchmark::State &state) { Read(state, true, true); }
void BM_RefreshTick(benchmark::State &state) { Tick(state, false, false); }
void BM_RefreshTick_Cold(benchmark::State &state) { Tick(state, false, true); }
void BM_RefreshNoReads(benchmark::State &state) { Tick(state, true, false); }
void BM_RefreshNoReads_Cold(benchmark::State &state) { Tick(state, true, true); }

// A flush takes milliseconds, so the cold ones run a fixed count rather
// than until their measured time adds up.
constexpr int kColdIterations = 100;

BENCHMARK(BM_PowerSupplyRead);
BENCHMARK(BM_PowerSupplyRead_Cold)->UseManualTime()->Iterations(kColdIterations);
BENCHMARK(BM_PowerSupplyReadHere);
BENCHMARK(BM_PowerSupplyReadHere_Cold)->UseManualTime()->Iterations(kColdIterations);
BENCHMARK(BM_RefreshTick);
BENCHMARK(BM_RefreshTick_Cold)->UseManualTime()->Iterations(kColdIterations);
BENCHMARK(BM_RefreshNoReads);
BENCHMARK(BM_RefreshNoReads_Cold)->UseManualTime()->Iterations(kColdIterations);

} // namespace

BENCHMARK_MAIN();
