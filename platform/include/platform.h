/*
 * The one header the program includes to reach its platform.
 *
 * Built for the handset, it hands over to the platform's own headers.  Built
 * for desktop Windows, it adds the stand-ins for the two handset-only
 * services.  On Linux it declares our own reimplementation of the services.
 */
#ifndef CELLORA_PLATFORM_H
#define CELLORA_PLATFORM_H

#if defined(_WIN32_WCE)
#include <windows.h>
#include <commctrl.h>
#include <aygshell.h>
#elif defined(_WIN32)
#include <windows.h>
#include <commctrl.h>
#include "win32/handset.h"
#else
#include "coredll/coredll.h"
#include "commctrl/commctrl.h"
#include "aygshell/aygshell.h"
#endif

#endif
