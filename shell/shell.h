// The application's entry and its main window.
#ifndef CELLORA_SHELL_H
#define CELLORA_SHELL_H

#include "platform.h"

#define IDT_MINUTE 1
// In milliseconds; each tick adds one to minutesRunning, so another value would make that count
// something other than minutes.
#define MINUTE_MS 60000

// NULL until CreateMainWindow sets it.
extern HINSTANCE g_hInst;

ATOM RegisterMainClass(HINSTANCE hInstance);
BOOL CreateMainWindow(HINSTANCE hInstance, int nCmdShow);
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LPCWSTR LoadResString(UINT uID);

#endif
