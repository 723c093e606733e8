// Usage statistics kept since start and the estimate computed from them.
#ifndef CELLORA_ESTIMATE_H
#define CELLORA_ESTIMATE_H

#include "platform.h"

#define LEVEL_MARGIN 3                  // points taken off the reported percentage
#define FULL_LEVEL 100                  // the level from which points used are counted
#define PRESTART_MINUTES_PER_POINT 25   // use assumed per point below full at start
#define TALK_MINUTES_PER_POINT 1.8      // talk minutes per point of level
#define LOW_LEVEL_START 9999            // above any real level

// One reading of the power status.
typedef struct tagPowerSample {
    BYTE acLine;    // 0 battery, 1 charger connected, anything else neither
    BYTE percent;   // 0 to 100, or 255 when the platform can't tell
} PowerSample;

// Running statistics, from start, never reset.
typedef struct tagUsageStats {
    int32_t minutesRunning;   // timer ticks delivered
    int32_t chargeRefreshes;  // refreshes that found the charger connected
    int32_t highLevel;        // highest adjusted level seen
    int32_t lowLevel;         // lowest adjusted level seen
    int32_t lowLevelMinute;   // minutesRunning when lowLevel was last lowered
} UsageStats;

// Result of one computation, in minutes.
typedef struct tagEstimate {
    int32_t drainRate;     // minutes of battery use per point of level
    int32_t timeLeft;      // standby minutes left
    int32_t talkTimeLeft;  // talk minutes left
} Estimate;

extern UsageStats g_stats;

void RecordSample(UsageStats &stats, int32_t level);
// level must not be FULL_LEVEL: the drain rate divides by FULL_LEVEL - level.
Estimate ComputeEstimate(const UsageStats &stats, int32_t level);

#endif
