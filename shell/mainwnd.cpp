/*
 * Runs the main window: creation starts a minute timer, adds the soft-key bar and the edit control
 * kept in g_hwndReport, then posts IDM_REFRESH to its own window. That command and the timer tick
 * both end in RefreshReport, the tick after adding a minute to g_stats. Closing destroys the
 * window, which posts the quit message that ends the message loop.
 */
#include "shell.h"

#include <string.h>

#include "report.h"
#include "estimate.h"
#include "resource.h"

#define REPORT_STYLE (WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL)

// Strings are stored with their NUL, so a pointer into the resource will do.
LPCWSTR LoadResString(UINT uID)
{
    return (LPCWSTR)LoadStringW(g_hInst, uID, NULL, 0);
}

// The window can't work without its soft keys or its view: say so and close.
static void ShowFailureBox(HWND hwnd)
{
    LPCWSTR szCaption = LoadResString(IDS_ERROR_CAPTION);

    MessageBoxW(hwnd, LoadResString(IDS_ERROR_TEXT), szCaption, MB_OK | MB_ICONERROR);
    // Posted, not sent, so the close waits until WM_CREATE has returned and the message loop runs.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

static void OnCreate(HWND hwnd)
{
    SHMENUBARINFO mbi;
    RECT rc;

    SetTimer(hwnd, IDT_MINUTE, MINUTE_MS, NULL);

    memset(&mbi, 0, sizeof(mbi));
    mbi.cbSize = sizeof(mbi);
    mbi.hwndParent = hwnd;
    mbi.dwFlags = 0;
    mbi.nToolBarId = IDR_MENUBAR;
    mbi.hInstRes = g_hInst;
    // The bar takes its strip from the client area, so it must be made before GetClientRect
    // measures what is left for the edit control.
    if (!SHCreateMenuBar(&mbi)) {
        ShowFailureBox(hwnd);
        return;
    }

    GetClientRect(hwnd, &rc);
    g_hwndReport = CreateWindowExW(0, TEXT("edit"), NULL, REPORT_STYLE,
                                   rc.left, rc.top, rc.right, rc.bottom,
                                   hwnd, (HMENU)IDC_REPORT, g_hInst, NULL);
    if (!g_hwndReport) {
        ShowFailureBox(hwnd);
        return;
    }
    ShowWindow(g_hwndReport, SW_SHOW);
    UpdateWindow(g_hwndReport);

    // The first report comes through the Refresh path once the loop runs.
    PostMessageW(hwnd, WM_COMMAND, IDM_REFRESH, 0);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate(hwnd);
        // Only -1 would make window creation fail, so after a failure in OnCreate the window stays
        // until the posted WM_CLOSE arrives.
        return 1;

    case WM_TIMER:
        g_stats.minutesRunning++;
        RefreshReport();
        return 1;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_REFRESH:
            RefreshReport();
            SetFocus(g_hwndReport);
            return 1;
        case IDM_SPARE:
            return 1;
        }
        break;

    case WM_ACTIVATE:
        if (wParam)
            SetFocus(g_hwndReport);
        break;

    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 1;

    case WM_DESTROY:
        PostQuitMessage(0);
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
