// The refresh that reads the power status and rewrites the report view.
#ifndef CELLORA_REPORT_H
#define CELLORA_REPORT_H

#include "platform.h"

#define REPORT_PIECE_UNITS 260  // room for one formatted piece, NUL included

// The report view; created by the main window, written only from here.
extern HWND g_hwndReport;

void RefreshReport(void);
void ClearReport(void);
void AppendFormatted(LPCWSTR szTemplate, ...);
void AppendText(LPCWSTR szText);

#endif
