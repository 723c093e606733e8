/* Smartphone shell services: the soft-key bar. */
#ifndef CELLORA_AYGSHELL_AYGSHELL_H
#define CELLORA_AYGSHELL_AYGSHELL_H

#include "coredll/coredll.h"
#include "aygshell/rcdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Carries a soft-key bar request to SHCreateMenuBar, whose pointer isn't const because hwndMB, the
   new bar's window, comes back in the same record. */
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

BOOL SHCreateMenuBar(SHMENUBARINFO *pmbi);

#ifdef __cplusplus
}
#endif

#endif
