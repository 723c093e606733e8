// The modal message box: a window of its own over its owner, with one OK.
#include "find.h"
#include "internal.h"

namespace platform {

namespace {

constexpr char16_t kBoxClass[] = u"MessageBox";

struct BoxState : ControlState {
    std::u16string text;
    UINT type = 0;
    bool done = false;
};

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BoxState *StateOf(HWND hwnd)
{
    return ControlStateOf<BoxState>(hwnd, BoxProc);
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        FromHandle(hwnd)->control = std::make_unique<BoxState>();
        return 0;
    case WM_KEYDOWN:
        // OK is the only button: Enter, the left soft key and Back press it.
        if (wParam == VK_RETURN || wParam == VK_F1 || wParam == VK_ESCAPE) {
            StateOf(hwnd)->done = true;
            MarkChanged();
        }
        return 0;
    case WM_CLOSE:
        StateOf(hwnd)->done = true;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

HWND GetMessageBox(HWND owner)
{
    Window *root = RootWindow(FromHandle(owner));
    for (auto it = TopLevelWindows().rbegin(); it != TopLevelWindows().rend(); ++it) {
        if (StateOf((*it)->handle) && IsLive(*it) && (!root || (*it)->owner == root))
            return (*it)->handle;
    }
    return nullptr;
}

bool GetMessageBoxText(HWND box, std::u16string &caption, std::u16string &text)
{
    BoxState *state = StateOf(box);
    if (!state)
        return false;
    caption = FromHandle(box)->text;
    text = state->text;
    return true;
}

UINT GetMessageBoxType(HWND box)
{
    BoxState *state = StateOf(box);
    return state ? state->type : 0;
}

} // namespace platform

using namespace platform;

extern "C" int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    RegisterSystemClass(kBoxClass, BoxProc);
    Window *root = RootWindow(FromHandle(hWnd));
    HWND owner = root ? root->handle : nullptr;
    HWND box = CreateWindowExW(0, kBoxClass, lpCaption ? lpCaption : u"Error", WS_POPUP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               owner, nullptr, nullptr, nullptr);
    if (!box)
        return 0;
    BoxState *state = StateOf(box);
    state->text = lpText ? lpText : u"";
    state->type = uType;
    Activate(FromHandle(box));
    SetFocus(box);

    // Modal: the thread's messages keep flowing while the box is up.
    int result = IDOK;
    MSG msg;
    while ((state = StateOf(box)) && !state->done) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(int(msg.wParam)); // the loop outside ends too
            result = 0;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(box))
        DestroyWindow(box);
    // The owner may have gone while the box was up.
    Window *ownerWindow = FromHandle(owner);
    if (ownerWindow && IsVisible(ownerWindow))
        Activate(ownerWindow);
    return result;
}
