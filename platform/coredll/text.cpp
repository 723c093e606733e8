// Window text and the default handling of messages.
#include <algorithm>

#include "internal.h"

using namespace platform;

// Reads and writes window text by calling the window's own procedure, so a class that answers the
// text messages itself decides what its text is. For other windows the call ends in
// DefWindowProcW, which works on the text stored in the window. Setting text needs a live window,
// while reading also works during WM_DESTROY.
extern "C" BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    Window *w = FromHandle(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return CallProcedure(w, hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

extern "C" int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    Window *w = FromHandleOrDestroying(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        // A caller that ignores the result still finds an empty string in its buffer.
        if (lpString && nMaxCount > 0)
            lpString[0] = 0;
        return 0;
    }
    return int(CallProcedure(w, hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

extern "C" int GetWindowTextLengthW(HWND hWnd)
{
    Window *w = FromHandleOrDestroying(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(CallProcedure(w, hWnd, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = FromHandleOrDestroying(hWnd);
    if (!w)
        return 0;
    switch (Msg) {
    case WM_SETTEXT: {
        LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? text : u"";
        MarkChanged();
        return TRUE;
    }
    case WM_GETTEXT: {
        LPWSTR out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || wParam == 0)
            return 0;
        // wParam counts the NUL: with 4 places "abcdef" gives min(6, 3) = 3 characters and the NUL
        // at index 3. Zero was turned away above, since subtracting 1 would wrap round.
        size_t n = std::min<size_t>(w->text.size(), size_t(wParam) - 1);
        std::copy_n(w->text.data(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_ACTIVATE: {
        // An activated window takes the focus unless one of its own
        // windows already has it.
        Window *focus = FromHandle(GetFocus());
        if (LOWORD(wParam) != WA_INACTIVE && !(focus && IsDescendant(focus, w)))
            SetFocus(hWnd);
        return 0;
    }
    case WM_CLOSE:
        // A procedure that wants to keep its window must answer WM_CLOSE itself.
        DestroyWindow(hWnd);
        return 0;
    }
    return 0;
}

extern "C" HGDIOBJ GetStockObject(int fnObject)
{
    // Colours are the display's business; the handles only have to exist.
    static char s_stock[18];
    // Indexes 0 to 17 each give a different address that stays valid for the whole run; 18 gives
    // null.
    if (fnObject < 0 || fnObject >= int(sizeof(s_stock)))
        return nullptr;
    return &s_stock[fnObject];
}
