/*
 * Desktop Windows: the handset-only services the program calls, as small
 * stand-ins over the real Win32 ones.  Everything else is the platform's.
 */
#ifndef CELLORA_WIN32_HANDSET_H
#define CELLORA_WIN32_HANDSET_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The handset's power record: the desktop's, plus the backup battery. */
#include "power_record.h"

/* Answered from GetSystemPowerStatus, which always reads current values. */
BOOL WINAPI GetSystemPowerStatusEx(PSYSTEM_POWER_STATUS_EX pstatus, BOOL fUpdate);

/* The soft-key bar, built from a menu-bar RCDATA resource. */
typedef struct tagSHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO *pmbi);

/* The handset's LoadStringW: with no buffer and length 0 it returns a
 * pointer to the string inside the resource, so its result is as wide as
 * a pointer.  With a buffer it is the desktop's call. */
INT_PTR WINAPI HandsetLoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

#ifdef __cplusplus
}
#endif

#undef LoadStringW
#define LoadStringW HandsetLoadStringW

/* The program's entry takes a wide command line, as on the handset.  The
 * desktop's headers already declare WinMain with a narrow one, and the
 * compiler gives WinMain C linkage, so the two can't share the name: the
 * program's WinMain is HandsetWinMain here, called from wWinMain. */
int WINAPI HandsetWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
#define WinMain HandsetWinMain

#endif
