/*
 * Hands over to a copy already running, or else registers the class, creates the window and pumps
 * messages until WM_QUIT. CreateMainWindow returns only after MainWndProc has handled WM_CREATE,
 * so the refresh posted there waits in the queue for the loop here.
 */
#include "shell.h"

HINSTANCE g_hInst = NULL;

// Class and title together are how a running copy is recognised.
static const WCHAR szClassName[] = TEXT("cellora");
// The title carries the version, so a copy with a different title isn't found and both run side by
// side.
static const WCHAR szTitle[] = TEXT("Cellora 0.8");

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    MSG msg;
    HWND hwndRunning;

    UNREFERENCED_PARAMETER(hPrevInstance);
    UNREFERENCED_PARAMETER(lpCmdLine);

    hwndRunning = FindWindowW(szClassName, szTitle);
    if (hwndRunning) {
        // The low bit brings the windows it owns forward too.
        SetForegroundWindow((HWND)((ULONG_PTR)hwndRunning | 1));
        return 0;
    }
    if (!RegisterMainClass(hInstance))
        return 0;
    if (!CreateMainWindow(hInstance, nCmdShow))
        return 0;

    while (GetMessageW(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // WM_QUIT carries the code given to PostQuitMessage, which MainWndProc sets to 0.
    return (int)msg.wParam;
}

ATOM RegisterMainClass(HINSTANCE hInstance)
{
    WNDCLASSW wc;

    InitCommonControls();

    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = NULL;
    wc.hCursor = NULL;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = szClassName;
    // Zero on failure, which makes WinMain leave before a window is created.
    return RegisterClassW(&wc);
}

BOOL CreateMainWindow(HINSTANCE hInstance, int nCmdShow)
{
    HWND hwnd;

    g_hInst = hInstance;  // MainWndProc needs it while handling WM_CREATE
    hwnd = CreateWindowExW(0, szClassName, szTitle, WS_VISIBLE,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           NULL, NULL, hInstance, NULL);
    if (!hwnd)
        return FALSE;

    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    return TRUE;
}
