// The soft-key bar on the desktop: two keys drawn as buttons in a strip of
// the parent's frame, just below its client area, labelled from the string
// table.  A click or the key's own key (F1 left, F2 right, as on the
// handset) sends the parent WM_COMMAND with the key's command.
#include "platform.h"

#include <string.h>

#include <string>

#include "strings.h"

namespace {

const WCHAR kBarProp[] = L"HandsetMenuBar";
const UINT_PTR kSubclassId = 1;
const int kMaxKeys = 2;
const int kWordsPerButton = 7;  // image, command, state, style, label, 0, sub-menu

struct SoftKeyBar {
    HWND hwndParent;
    int count;
    int height;
    WORD commands[kMaxKeys];
    bool enabled[kMaxKeys];
    std::wstring labels[kMaxKeys];
};

SoftKeyBar *BarOf(HWND hwnd)
{
    return static_cast<SoftKeyBar *>(GetPropW(GetAncestor(hwnd, GA_ROOT), kBarProp));
}

// The strip below the client area, in the parent's window coordinates.
RECT StripRect(const SoftKeyBar *bar)
{
    RECT window, client;
    POINT origin = { 0, 0 };

    GetWindowRect(bar->hwndParent, &window);
    GetClientRect(bar->hwndParent, &client);
    ClientToScreen(bar->hwndParent, &origin);
    RECT strip = { origin.x - window.left, origin.y - window.top + client.bottom, 0, 0 };
    strip.right = strip.left + client.right;
    strip.bottom = strip.top + bar->height;
    return strip;
}

RECT KeyRect(const SoftKeyBar *bar, const RECT &strip, int index)
{
    int width = (strip.right - strip.left) / bar->count;
    RECT key = { strip.left + index * width, strip.top, strip.left + (index + 1) * width, strip.bottom };
    return key;
}

void PaintBar(const SoftKeyBar *bar)
{
    HDC hdc = GetWindowDC(bar->hwndParent);
    if (!hdc)
        return;
    RECT strip = StripRect(bar);
    FillRect(hdc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < bar->count; ++i) {
        RECT key = KeyRect(bar, strip, i);
        DrawFrameControl(hdc, &key, DFC_BUTTON, DFCS_BUTTONPUSH | (bar->enabled[i] ? 0 : DFCS_INACTIVE));
        SetTextColor(hdc, GetSysColor(bar->enabled[i] ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextW(hdc, bar->labels[i].c_str(), (int)bar->labels[i].size(), &key,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(hdc, oldFont);
    ReleaseDC(bar->hwndParent, hdc);
}

// The key under a point in screen coordinates, or -1.
int KeyAt(const SoftKeyBar *bar, LPARAM lParam)
{
    RECT window;
    GetWindowRect(bar->hwndParent, &window);
    POINT pt = { (short)LOWORD(lParam) - window.left, (short)HIWORD(lParam) - window.top };
    RECT strip = StripRect(bar);
    for (int i = 0; i < bar->count; ++i) {
        RECT key = KeyRect(bar, strip, i);
        if (PtInRect(&key, pt))
            return i;
    }
    return -1;
}

// The keys live in the parent's frame, below its client area: the frame
// makes room for them, draws them and takes their clicks.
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
    case WM_NCPAINT:
    case WM_NCACTIVATE:
        result = DefSubclassProc(hwnd, message, wParam, lParam);
        PaintBar(bar);
        return result;
    case WM_NCHITTEST:
        result = DefSubclassProc(hwnd, message, wParam, lParam);
        return KeyAt(bar, lParam) >= 0 ? HTBORDER : result;
    case WM_NCLBUTTONUP: {
        int index = KeyAt(bar, lParam);
        if (index >= 0 && bar->enabled[index]) {
            PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(bar->commands[index], 0), 0);
            return 0;
        }
        break;
    }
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
            if (index < bar->count && bar->enabled[index]) {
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

    if (!HookKeys())
        return FALSE;

    SoftKeyBar *bar = new SoftKeyBar();
    bar->hwndParent = pmbi->hwndParent;
    bar->count = Word(data, 1) < kMaxKeys ? Word(data, 1) : kMaxKeys;
    bar->height = GetSystemMetrics(SM_CYMENU) + 8;
    for (int i = 0; i < bar->count; ++i) {
        size_t at = 2 + size_t(i) * kWordsPerButton;
        bar->commands[i] = Word(data, at + 1);
        bar->enabled[i] = (Word(data, at + 2) & TBSTATE_ENABLED) != 0;
        bar->labels[i] = LoadLabel(pmbi->hInstRes, Word(data, at + 4));
    }
    if (!SetWindowSubclass(bar->hwndParent, ParentProc, kSubclassId, reinterpret_cast<DWORD_PTR>(bar))) {
        delete bar;
        return FALSE;
    }
    SetPropW(bar->hwndParent, kBarProp, bar);
    // The client area shrinks now, before the parent lays out its children.
    SetWindowPos(bar->hwndParent, NULL, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The bar is part of the parent's frame; it has no window of its own.
    pmbi->hwndMB = bar->hwndParent;
    return TRUE;
}
