// The soft-key bar on the desktop: a strip of two buttons kept just below
// the parent's client area, labelled from the string table.  A button or
// its key (F1 left, F2 right, as on the handset) sends the parent
// WM_COMMAND with the key's command.
#include "platform.h"

#include <string.h>

#include <string>

#include "win32/strings.h"

namespace {

const WCHAR kBarClass[] = L"HandsetMenuBar";
const WCHAR kBarProp[] = L"HandsetMenuBar";
const UINT_PTR kSubclassId = 1;
const int kMaxKeys = 2;
const int kWordsPerButton = 7;  // image, command, state, style, label, 0, sub-menu

struct SoftKeyBar {
    HWND hwndParent;
    HWND hwndBar;
    HWND hwndKeys[kMaxKeys];
    WORD commands[kMaxKeys];
    int count;
    int height;
};

SoftKeyBar *BarOf(HWND hwnd)
{
    return static_cast<SoftKeyBar *>(GetPropW(GetAncestor(hwnd, GA_ROOT), kBarProp));
}

void PressKey(const SoftKeyBar *bar, int index)
{
    if (index < bar->count && IsWindowEnabled(bar->hwndKeys[index]))
        PostMessageW(bar->hwndParent, WM_COMMAND, MAKEWPARAM(bar->commands[index], 0), 0);
}

// The strip under the parent's client area, in screen coordinates.
void PlaceBar(const SoftKeyBar *bar)
{
    RECT rc;
    POINT origin = { 0, 0 };
    bool shown = IsWindowVisible(bar->hwndParent) && !IsIconic(bar->hwndParent);

    GetClientRect(bar->hwndParent, &rc);
    origin.y = rc.bottom;
    ClientToScreen(bar->hwndParent, &origin);
    // On top, above the parent it belongs to.
    SetWindowPos(bar->hwndBar, HWND_TOP, origin.x, origin.y, rc.right, bar->height,
                 SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SoftKeyBar *bar = BarOf(hwnd);

    switch (message) {
    case WM_SIZE:
        if (bar) {
            int width = LOWORD(lParam) / (bar->count ? bar->count : 1);
            for (int i = 0; i < bar->count; ++i)
                MoveWindow(bar->hwndKeys[i], i * width, 0, width, HIWORD(lParam), TRUE);
        }
        return 0;
    case WM_COMMAND:
        if (bar && HIWORD(wParam) == BN_CLICKED) {
            for (int i = 0; i < bar->count; ++i)
                if (reinterpret_cast<HWND>(lParam) == bar->hwndKeys[i])
                    PressKey(bar, i);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;  // the parent keeps the focus, as on the handset
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The parent's frame makes room for the bar below its client area, and the
// bar follows the parent wherever it goes.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                            UINT_PTR uIdSubclass, DWORD_PTR dwRefData)
{
    SoftKeyBar *bar = reinterpret_cast<SoftKeyBar *>(dwRefData);
    LRESULT result;

    switch (message) {
    case WM_NCCALCSIZE:
        result = DefSubclassProc(hwnd, message, wParam, lParam);
        {
            RECT *rc = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0]
                              : reinterpret_cast<RECT *>(lParam);
            rc->bottom = rc->bottom - bar->height > rc->top ? rc->bottom - bar->height : rc->top;
        }
        return result;
    case WM_WINDOWPOSCHANGED:
        result = DefSubclassProc(hwnd, message, wParam, lParam);
        if (IsWindow(bar->hwndBar))
            PlaceBar(bar);
        return result;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, ParentProc, uIdSubclass);
        RemovePropW(hwnd, kBarProp);
        delete bar;
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The soft keys are pressed before the program's loop sees the key: the key
// message becomes the key's command to the parent.
LRESULT CALLBACK KeyHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    MSG *msg = reinterpret_cast<MSG *>(lParam);

    if (nCode == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_KEYDOWN && msg->hwnd &&
        (msg->wParam == VK_F1 || msg->wParam == VK_F2)) {
        if (SoftKeyBar *bar = BarOf(msg->hwnd)) {
            int index = msg->wParam == VK_F1 ? 0 : 1;
            if (index < bar->count && IsWindowEnabled(bar->hwndKeys[index])) {
                msg->hwnd = bar->hwndParent;
                msg->message = WM_COMMAND;
                msg->wParam = MAKEWPARAM(bar->commands[index], 0);
                msg->lParam = 0;
            }
        }
    }
    return CallNextHookEx(NULL, nCode, wParam, lParam);
}

bool HookKeys()
{
    static thread_local HHOOK s_hook;  // one for every bar of the thread
    if (!s_hook)
        s_hook = SetWindowsHookExW(WH_GETMESSAGE, KeyHook, NULL, GetCurrentThreadId());
    return s_hook != NULL;
}

// The label as stored, up to its NUL.
std::wstring LoadLabel(HINSTANCE hInstance, UINT uID)
{
    WORD cch = 0;
    LPCWSTR text = FindResourceString(hInstance, uID, &cch);
    std::wstring label(text ? text : L"", text ? cch : 0);
    return label.substr(0, label.find(L'\0'));
}

WORD Word(const BYTE *data, size_t index)
{
    WORD value;
    memcpy(&value, data + 2 * index, sizeof(value));
    return value;
}

} // namespace

extern "C" BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO *pmbi)
{
    if (!pmbi || pmbi->cbSize != sizeof(SHMENUBARINFO) || !IsWindow(pmbi->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    // Words: menu id, button count, then seven a button.  The menu and the
    // sub-menus are not shown: the keys send their commands only.
    HRSRC hrsrc = FindResourceW(pmbi->hInstRes, MAKEINTRESOURCEW(pmbi->nToolBarId), RT_RCDATA);
    HGLOBAL hglobal = hrsrc ? LoadResource(pmbi->hInstRes, hrsrc) : NULL;
    const BYTE *data = hglobal ? static_cast<const BYTE *>(LockResource(hglobal)) : NULL;
    if (!data)
        return FALSE;
    size_t words = SizeofResource(pmbi->hInstRes, hrsrc) / 2;
    if (words < 2 || words < 2 + size_t(Word(data, 1)) * kWordsPerButton) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }

    WNDCLASSW wc = {};
    wc.lpfnWndProc = BarProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kBarClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return FALSE;
    if (!HookKeys())
        return FALSE;

    SoftKeyBar *bar = new SoftKeyBar();
    bar->hwndParent = pmbi->hwndParent;
    bar->count = Word(data, 1) < kMaxKeys ? Word(data, 1) : kMaxKeys;
    bar->height = GetSystemMetrics(SM_CYMENU) + 8;
    bar->hwndBar = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kBarClass, NULL,
                                   WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                   pmbi->hwndParent, NULL, wc.hInstance, NULL);
    if (!bar->hwndBar) {
        delete bar;
        return FALSE;
    }
    SetPropW(bar->hwndParent, kBarProp, bar);
    SetPropW(bar->hwndBar, kBarProp, bar);

    HFONT hfont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < bar->count; ++i) {
        size_t at = 2 + size_t(i) * kWordsPerButton;
        bar->commands[i] = Word(data, at + 1);
        DWORD style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        if (!(Word(data, at + 2) & TBSTATE_ENABLED))
            style |= WS_DISABLED;
        bar->hwndKeys[i] = CreateWindowExW(0, L"button", LoadLabel(pmbi->hInstRes, Word(data, at + 4)).c_str(),
                                           style, 0, 0, 0, 0, bar->hwndBar,
                                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(bar->commands[i])),
                                           wc.hInstance, NULL);
        SendMessageW(bar->hwndKeys[i], WM_SETFONT, reinterpret_cast<WPARAM>(hfont), FALSE);
    }

    if (!SetWindowSubclass(bar->hwndParent, ParentProc, kSubclassId, reinterpret_cast<DWORD_PTR>(bar))) {
        RemovePropW(bar->hwndParent, kBarProp);
        DestroyWindow(bar->hwndBar);
        delete bar;
        return FALSE;
    }
    // The client area shrinks now, before the parent lays out its children.
    SetWindowPos(bar->hwndParent, NULL, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceBar(bar);
    pmbi->hwndMB = bar->hwndBar;
    return TRUE;
}
