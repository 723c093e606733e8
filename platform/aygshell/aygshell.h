/* Smartphone shell services: the soft-key bar. */
#ifndef CELLORA_AYGSHELL_H
#define CELLORA_AYGSHELL_H

#include "coredll/coredll.h"
#include "aygshell/rcdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* cbSize must be exactly sizeof(SHMENUBARINFO), or SHCreateMenuBar refuses the call. nToolBarId
   names an RT_RCDATA resource in hInstRes. hwndMB is written only on success, so a failed call
   leaves it as it was. */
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

#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#define SHCMBF_COLORBK 0x0008
#define SHCMBF_HMENU 0x0010

BOOL SHCreateMenuBar(SHMENUBARINFO *pmbi);

#ifdef __cplusplus
}
#endif

#endif
