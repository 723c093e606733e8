#include "estimate.h"

UsageStats g_stats = { 0, 0, 0, LOW_LEVEL_START, 0 };

// The handset's 32-bit arithmetic wraps around after decades of minutes;
// done in unsigned numbers, whose wrap is defined, these give the same.
static int32_t WrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static int32_t WrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
static int32_t WrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
// The one quotient out of range, the lowest number over -1, wraps to itself.
static int32_t WrapDiv(int32_t a, int32_t b) { return b == -1 ? WrapSub(0, a) : a / b; }

void RecordSample(UsageStats &stats, int32_t level)
{
    if (level > stats.highLevel)
        stats.highLevel = level;
    // Strict, so a repeat of the lowest level keeps the minute it was first seen.
    if (level < stats.lowLevel) {
        stats.lowLevel = level;
        stats.lowLevelMinute = stats.minutesRunning;
    }
}

Estimate ComputeEstimate(const UsageStats &stats, int32_t level)
{
    Estimate est;
    // The highest level seen stands for the level at start; every point
    // below full counts as time already spent on the battery.
    int32_t prestart = (FULL_LEVEL - stats.highLevel) * PRESTART_MINUTES_PER_POINT;
    // A refresh that found the charger connected is a minute not on the battery.
    int32_t used = WrapAdd(WrapSub(stats.minutesRunning, stats.chargeRefreshes), prestart);

    est.drainRate = WrapDiv(used, FULL_LEVEL - level);
    // Down to level 1, less what was spent since the lowest level was reached.
    est.timeLeft = WrapAdd(WrapSub(WrapMul(est.drainRate, level - 1), stats.minutesRunning), stats.lowLevelMinute);
    est.talkTimeLeft = (int32_t)(level * TALK_MINUTES_PER_POINT);
    return est;
}
