/*
 * The handset's power record, as both builds declare it: our core services
 * on Linux and the stand-in for the handset's power query on desktop
 * Windows, whose own headers have only the shorter desktop record.  Needs
 * BYTE and DWORD declared first.
 */
#ifndef CELLORA_POWER_RECORD_H
#define CELLORA_POWER_RECORD_H

#include <stddef.h>

typedef struct _SYSTEM_POWER_STATUS_EX {
    BYTE ACLineStatus;
    BYTE BatteryFlag;
    BYTE BatteryLifePercent;
    BYTE Reserved1;
    DWORD BatteryLifeTime;
    DWORD BatteryFullLifeTime;
    BYTE Reserved2;
    BYTE BackupBatteryFlag;
    BYTE BackupBatteryLifePercent;
    BYTE Reserved3;
    DWORD BackupBatteryLifeTime;
    DWORD BackupBatteryFullLifeTime;
} SYSTEM_POWER_STATUS_EX, *PSYSTEM_POWER_STATUS_EX, *LPSYSTEM_POWER_STATUS_EX;

/* The handset's layout, byte for byte: callers read the bytes by place. */
#ifdef __cplusplus
#define CELLORA_POWER_ASSERT(what) static_assert(what, #what)
#else
#define CELLORA_POWER_ASSERT(what) _Static_assert(what, #what)
#endif
CELLORA_POWER_ASSERT(sizeof(SYSTEM_POWER_STATUS_EX) == 24);
CELLORA_POWER_ASSERT(offsetof(SYSTEM_POWER_STATUS_EX, BatteryLifePercent) == 2);
CELLORA_POWER_ASSERT(offsetof(SYSTEM_POWER_STATUS_EX, BatteryLifeTime) == 4);
CELLORA_POWER_ASSERT(offsetof(SYSTEM_POWER_STATUS_EX, Reserved2) == 12);
CELLORA_POWER_ASSERT(offsetof(SYSTEM_POWER_STATUS_EX, BackupBatteryLifeTime) == 16);
#undef CELLORA_POWER_ASSERT

#endif
