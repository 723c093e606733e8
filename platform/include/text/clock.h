// The machine's monotonic clock, in milliseconds: what a host on a real
// machine tells the time by.
#ifndef CELLORA_TEXT_CLOCK_H
#define CELLORA_TEXT_CLOCK_H

#include <time.h>

#include <cstdint>

namespace platform {

inline uint64_t MonotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

} // namespace platform

#endif
