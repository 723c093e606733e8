// Looks at and drives a running copy of the program from another process,
// under Wine:
//   winprobe wait CLASS TITLE         until such a window exists (10 s at most)
//   winprobe gone CLASS TITLE         until no such window exists (10 s at most)
//   winprobe decoy CLASS TITLE        shows such a window until it is closed
//   winprobe view CLASS TITLE         prints the view's text, UTF-8, CR LF kept
//   winprobe settext CLASS TITLE TEXT replaces the view's text
//   winprobe key CLASS TITLE F1|F2    presses a soft key on the view
//   winprobe type CLASS TITLE TEXT    types into the view
//   winprobe waitview CLASS TITLE TEXT  until the view's text holds TEXT
//   winprobe rect CLASS TITLE         prints WxH+X+Y of the window
//   winprobe close CLASS TITLE        asks the window to close
// Exit status 0 on success, 1 when the window isn't there or won't go.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <wchar.h>

#include <string>

namespace {

const DWORD kPatienceMs = 10000;
const DWORD kPollMs = 50;

HWND Find(const wchar_t *cls, const wchar_t *title)
{
    return FindWindowW(cls, title);
}

HWND WaitFor(const wchar_t *cls, const wchar_t *title)
{
    for (DWORD waited = 0; waited < kPatienceMs; waited += kPollMs) {
        if (HWND hwnd = Find(cls, title))
            return hwnd;
        Sleep(kPollMs);
    }
    return NULL;
}

HWND ViewOf(HWND hwnd)
{
    return hwnd ? FindWindowExW(hwnd, NULL, L"edit", NULL) : NULL;
}

void PrintUtf8(const std::wstring &text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, NULL);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &bytes[0], size, NULL, NULL);
    fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::wstring TextOf(HWND hwnd)
{
    // WM_GETTEXT, not GetWindowTextW: the text of another process's control.
    int length = (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(length + 1, L'\0');
    int copied = (int)SendMessageW(hwnd, WM_GETTEXT, length + 1, (LPARAM)&text[0]);
    text.resize(copied);
    return text;
}

LRESULT CALLBACK DecoyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int Decoy(const wchar_t *cls, const wchar_t *title)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DecoyProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = cls;
    if (!RegisterClassW(&wc))
        return 1;
    if (!CreateWindowExW(0, cls, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                         NULL, NULL, wc.hInstance, NULL))
        return 1;
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: winprobe wait|gone|decoy|view|settext|key|type|waitview|rect|close CLASS TITLE [ARG]\n");
        return 2;
    }
    _setmode(_fileno(stdout), _O_BINARY);  // text as it is, line ends included
    std::wstring command = argv[1];
    const wchar_t *cls = argv[2];
    const wchar_t *title = argv[3];

    if (command == L"decoy")
        return Decoy(cls, title);
    if (command == L"gone") {
        for (DWORD waited = 0; waited < kPatienceMs; waited += kPollMs) {
            if (!Find(cls, title))
                return 0;
            Sleep(kPollMs);
        }
        return 1;
    }

    HWND hwnd = WaitFor(cls, title);
    if (!hwnd) {
        fprintf(stderr, "winprobe: no window\n");
        return 1;
    }
    if (command == L"wait")
        return 0;
    if (command == L"close")
        return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == L"rect") {
        // The whole window, the soft keys in its frame included.
        RECT rc;
        GetWindowRect(hwnd, &rc);
        printf("%ldx%ld+%ld+%ld\n", rc.right - rc.left, rc.bottom - rc.top, rc.left, rc.top);
        return 0;
    }

    // The window exists before its view: it is made while the window is created.
    HWND view = NULL;
    for (DWORD waited = 0; !(view = ViewOf(hwnd)) && waited < kPatienceMs; waited += kPollMs)
        Sleep(kPollMs);
    if (!view) {
        fprintf(stderr, "winprobe: no view\n");
        return 1;
    }
    if (command == L"view") {
        PrintUtf8(TextOf(view));
        return 0;
    }
    if (command == L"settext" && argc > 4)
        return SendMessageW(view, WM_SETTEXT, 0, (LPARAM)argv[4]) ? 0 : 1;
    if (command == L"key" && argc > 4) {
        WPARAM vk = wcscmp(argv[4], L"F1") == 0 ? VK_F1 : wcscmp(argv[4], L"F2") == 0 ? VK_F2 : 0;
        if (!vk)
            return 2;
        // Posted to the view, as the keyboard would.
        return PostMessageW(view, WM_KEYDOWN, vk, 1) && PostMessageW(view, WM_KEYUP, vk, 0xC0000001) ? 0 : 1;
    }
    if (command == L"type" && argc > 4) {
        for (const wchar_t *c = argv[4]; *c; ++c)
            if (!PostMessageW(view, WM_CHAR, *c, 1))
                return 1;
        return 0;
    }
    if (command == L"waitview" && argc > 4) {
        for (DWORD waited = 0; waited < kPatienceMs; waited += kPollMs) {
            if (TextOf(view).find(argv[4]) != std::wstring::npos)
                return 0;
            Sleep(kPollMs);
        }
        fprintf(stderr, "winprobe: the view never showed it\n");
        return 1;
    }
    fprintf(stderr, "winprobe: unknown command\n");
    return 2;
}
