/* Common controls, as far as the program uses them. */
#ifndef CELLORA_COMMCTRL_COMMCTRL_H
#define CELLORA_COMMCTRL_COMMCTRL_H

#include "coredll/coredll.h"
#include "commctrl/rcdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

void InitCommonControls(void);

#ifdef __cplusplus
}
#endif

#endif
