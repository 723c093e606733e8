// The soft-key bar, built from a menu-bar resource: two keys at the bottom
// of the screen, pressed with the handset's soft keys.
#include <cstring>

#include "aygshell/aygshell.h"
#include "commctrl/commctrl.h"
#include "seam/faults.h"
#include "seam/frame.h"
#include "seam/host.h"
#include "coredll/window.h"

namespace platform {

namespace {

constexpr char16_t kBarClass[] = u"menu_bar";
// Of each seven, SHCreateMenuBar uses word 1 as the command, word 2 as the state and word 4 as the
// label's string id.
constexpr size_t kWordsPerButton = 7;

struct SoftKey {
    WORD command = 0;
    BYTE state = 0;
    std::u16string label;
};

struct BarState : ControlState {
    SoftKey keys[2];
    int count = 0;
};

// Declared ahead because StateOf passes BarProc along, while BarProc itself calls StateOf.
LRESULT CALLBACK BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BarState *StateOf(HWND hwnd)
{
    return ControlStateOf<BarState>(hwnd, BarProc);
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Made during WM_CREATE, so the state already exists when CreateWindowExW returns and
        // SHCreateMenuBar fills it in.
        FromHandle(hwnd)->control = std::make_unique<BarState>();
        return 0;
    case WM_PLATFORM_SOFTKEYS: {
        // The keys as a display shows them.
        BarState *bar = StateOf(hwnd);
        auto *keys = reinterpret_cast<FrameKey *>(lParam);
        if (!bar || !keys)
            return 0;
        // Both entries are written whatever the count, so the sender must have room for two. With
        // one button, the second entry gets VK_F2 and an empty label.
        for (int i = 0; i < 2; ++i)
            keys[i] = FrameKey{UINT(VK_F1 + i), i < bar->count ? bar->keys[i].label : u"", {}};
        return TRUE;
    }
    case WM_KEYDOWN: {
        BarState *bar = StateOf(hwnd);
        int index = wParam == VK_F1 ? 0 : wParam == VK_F2 ? 1 : -1;
        // A key that is disabled or has no button does nothing. The command is posted, not sent,
        // so the parent handles it from its message loop after this key message is done.
        if (bar && index >= 0 && index < bar->count && (bar->keys[index].state & TBSTATE_ENABLED))
            PostMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(bar->keys[index].command, 0), 0);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The label as stored, up to its NUL.
std::u16string LoadLabel(HINSTANCE instance, UINT id)
{
    // With a null buffer and zero size, LoadStringW returns a pointer to the string in the
    // resource itself, not a length.
    const char16_t *text = reinterpret_cast<const char16_t *>(LoadStringW(instance, id, nullptr, 0));
    if (!text)
        return u"";
    // Resource strings are counted, not terminated: the word just before the text holds its
    // length.
    size_t length = reinterpret_cast<const WORD *>(text)[-1];
    std::u16string label(text, length);
    return label.substr(0, label.find(u'\0'));
}

} // namespace

} // namespace platform

using namespace platform;

extern "C" BOOL SHCreateMenuBar(SHMENUBARINFO *pmbi)
{
    if (!pmbi || pmbi->cbSize != sizeof(SHMENUBARINFO) || !IsWindow(pmbi->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (FaultActive(Fault::MenuBar)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    HRSRC res = FindResourceW(pmbi->hInstRes, MAKEINTRESOURCEW(pmbi->nToolBarId), RT_RCDATA);
    if (!res)
        return FALSE;
    const unsigned char *data = static_cast<const unsigned char *>(LoadResourceData(pmbi->hInstRes, res));
    size_t words = SizeofResource(pmbi->hInstRes, res) / 2;
    // Copied byte by byte, since the data needn't be aligned for a WORD.
    auto word = [data](size_t i) {
        WORD v;
        std::memcpy(&v, data + 2 * i, 2);
        return v;
    };
    // Words: menu id, button count, then seven words a button.
    if (words < 2 || words < 2 + size_t(word(1)) * kWordsPerButton) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }

    RegisterSystemClass(kBarClass, BarProc);
    RECT client;
    GetClientRect(pmbi->hwndParent, &client);
    HWND hwndBar = CreateWindowExW(0, kBarClass, u"", WS_CHILD | WS_VISIBLE, 0, client.bottom, client.right,
                                   CurrentHost().LineHeight(), pmbi->hwndParent, nullptr, pmbi->hInstRes, nullptr);
    if (!hwndBar)
        return FALSE;
    BarState *bar = StateOf(hwndBar);
    // A resource may list more buttons, but keys holds two, so later ones are dropped.
    bar->count = std::min<int>(word(1), 2);
    for (int i = 0; i < bar->count; ++i) {
        // The second button starts at word 9, so its command is word 10, its state word 11 and its
        // label id word 13.
        size_t at = 2 + size_t(i) * kWordsPerButton;
        bar->keys[i].command = word(at + 1);
        bar->keys[i].state = BYTE(word(at + 2));
        bar->keys[i].label = LoadLabel(pmbi->hInstRes, word(at + 4));
    }
    MarkChanged();
    pmbi->hwndMB = hwndBar;
    return TRUE;
}
