#include "estimate.h"

UsageStats g_stats = { 0, 0, 0, LOW_LEVEL_START, 0 };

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
    int32_t used = stats.minutesRunning - stats.chargeRefreshes + prestart;

    est.drainRate = used / (FULL_LEVEL - level);
    // Down to level 1, less what was spent since the lowest level was reached.
    est.timeLeft = est.drainRate * (level - 1) - stats.minutesRunning + stats.lowLevelMinute;
    est.talkTimeLeft = (int32_t)(level * TALK_MINUTES_PER_POINT);
    return est;
}
