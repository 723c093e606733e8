/* What the resource script needs of the platform: only constants. */
#ifndef CELLORA_PLATFORMRC_H
#define CELLORA_PLATFORMRC_H

#if defined(_WIN32)
#include <winresrc.h>
#include "win32/rcdefs.h"
#else
#include "coredll/rcdefs.h"
#include "commctrl/rcdefs.h"
#include "aygshell/rcdefs.h"
#endif

#endif
