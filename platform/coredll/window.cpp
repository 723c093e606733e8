// The windows behind the handles: creation, destruction, the tree, place and size.
#include <algorithm>

#include "seam/copies.h"
#include "seam/faults.h"
#include "seam/host.h"
#include "internal.h"

namespace platform {

namespace {
unsigned long s_changes;
// Borrowed, not owned; null until SetOtherCopies gives one, so each use here tests it.
OtherCopies *s_copies;
} // namespace

void SetOtherCopies(OtherCopies *copies)
{
    s_copies = copies;
}

void MarkChanged()
{
    ++s_changes;
}

unsigned long ChangeCount()
{
    return s_changes;
}

OtherCopies *CurrentOtherCopies()
{
    return s_copies;
}

namespace {

// Windows without a parent in creation order, owned ones included; one being destroyed stays
// listed until DestroyTree unlinks it.
std::vector<Window *> s_topLevel;

// The window must be live on entry. Its flag goes up before any message is sent, so a handler that
// destroys the same window again finds it not live and starts no second teardown.
void DestroyTree(Window *w)
{
    w->destroying = true;
    // Owned windows go first, then the window itself, then its children.
    std::vector<Window *> owned;
    // Gathered first, because each DestroyWindow erases from s_topLevel and would upset this loop.
    for (Window *t : s_topLevel) {
        if (t->owner == w && IsLive(t))
            owned.push_back(t);
    }
    for (Window *t : owned)
        DestroyWindow(t->handle);

    if (ActiveWindow() == w)
        Deactivate();
    ForgetFocusWithin(w);

    SendMessageW(w->handle, WM_DESTROY, 0, 0);
    // A copy, since each child takes itself out of w->children on its way.
    std::vector<Window *> children = w->children;
    for (Window *c : children)
        DestroyTree(c);

    ForgetWindowMessages(w->handle);
    if (w->parent) {
        auto &siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    } else {
        s_topLevel.erase(std::remove(s_topLevel.begin(), s_topLevel.end(), w), s_topLevel.end());
        // A window refused at WM_CREATE also ends here, so Destroyed may come with no Created
        // before it.
        if (s_copies)
            s_copies->Destroyed(w->handle);
    }
    RemoveWindow(w->handle);
}

// The one resize rule, whatever resized the window: a child that filled
// its parent's client area before keeps filling it.  Any the window's own
// WM_SIZE placed already are left where it put them.
void KeepFilling(HWND hwnd, const RECT &before)
{
    RECT after{};
    // Found again by handle, since the WM_SIZE just handled may have destroyed it.
    Window *w = FromHandle(hwnd);
    if (!w || !GetClientRect(hwnd, &after) || (after.right == before.right && after.bottom == before.bottom))
        return;
    // Handles rather than pointers, as a WM_SIZE handler run by MoveWindow may destroy a sibling
    // still in this list.
    std::vector<HWND> filling;
    for (Window *c : w->children) {
        if (IsLive(c) && c->rect.left == 0 && c->rect.top == 0 && c->rect.right == before.right &&
            c->rect.bottom == before.bottom)
            filling.push_back(c->handle);
    }
    for (HWND c : filling)
        MoveWindow(c, 0, 0, after.right, after.bottom, TRUE);
}

} // namespace

LONG TitleHeight()
{
    return CurrentHost().NonClientHeights().title;
}

LONG BarHeight()
{
    return CurrentHost().NonClientHeights().bar;
}

// Sums the offsets from w up to, but not including, ancestor: w at (5, 6) in a panel at (10, 20)
// gives (15, 26) in the panel's parent.
POINT OriginIn(const Window *w, const Window *ancestor)
{
    POINT at{w->rect.left, w->rect.top};
    for (const Window *p = w->parent; p && p != ancestor; p = p->parent) {
        at.x += p->rect.left;
        at.y += p->rect.top;
    }
    return at;
}

bool ClassIs(const Window *w, std::u16string_view name)
{
    return w && w->cls && EqualNoCase(w->cls->name, name);
}

// A window counts as its own descendant; owner links are not followed.
bool IsDescendant(const Window *w, const Window *ancestor)
{
    for (; w; w = w->parent) {
        if (w == ancestor)
            return true;
    }
    return false;
}

const std::vector<Window *> &TopLevelWindows()
{
    return s_topLevel;
}

// CreateWindowExW stores this function's result as the owner, so an owner has no parent and one
// climb through the parents is enough.
Window *RootWindow(Window *w)
{
    while (w && w->parent)
        w = w->parent;
    while (w && w->owner)
        w = w->owner;
    return w;
}

bool IsVisible(const Window *w)
{
    for (; w; w = w->parent) {
        if (!(w->style & WS_VISIBLE) || !IsLive(w))
            return false;
    }
    return true;
}

} // namespace platform

using namespace platform;

extern "C" HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                                DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                                HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    WindowClass *cls = FindClass(lpClassName, hInstance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (FaultActive(Fault::EditWindow) && EqualNoCase(cls->name, u"edit")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Window *parent = hWndParent ? FromHandle(hWndParent) : nullptr;
    if ((hWndParent && !parent) || ((dwStyle & WS_CHILD) && !parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }

    auto owned = std::make_unique<Window>();
    Window *w = owned.get();
    w->cls = cls;
    w->text = lpWindowName ? lpWindowName : u"";
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    if (dwStyle & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<UINT_PTR>(hMenu);
        auto pick = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
        w->rect = {pick(x), pick(y), pick(x) + pick(nWidth), pick(y) + pick(nHeight)};
    } else {
        // Without WS_CHILD the parent argument only names an owner, raised to its root: given a
        // button, the new window belongs to the button's top-level window.
        w->owner = RootWindow(parent);
        int cols = 0, rows = 0;
        CurrentHost().ScreenSize(cols, rows);
        // A top-level window fills the screen, as on the handset.
        w->rect = {0, 0, cols, rows};
        // x and nWidth alone decide: either one left at the default keeps the full screen,
        // whatever y and nHeight hold.
        if (x != CW_USEDEFAULT && nWidth != CW_USEDEFAULT)
            w->rect = {x, y, x + nWidth, y + nHeight};
    }
    HWND hwnd = AddWindow(std::move(owned));
    if (!hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Linked before WM_CREATE, so its handler can already find the window in the tree, and a
    // refusal is undone by DestroyWindow.
    if (w->parent)
        w->parent->children.push_back(w);
    else
        s_topLevel.push_back(w);

    // The fields run height, width, y, x and carry the settled rectangle: {0, 0, 240, 320} gives
    // 320, 240, 0, 0 even if the caller passed defaults.
    CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent,
                     int(w->rect.bottom - w->rect.top), int(w->rect.right - w->rect.left),
                     int(w->rect.top), int(w->rect.left), LONG(dwStyle), lpWindowName, lpClassName, dwExStyle};
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // w may point to a destroyed window after the message, so it is fetched again by handle.
    w = FromHandle(hwnd);
    if (!w)
        return nullptr; // the window closed itself while being created
    MarkChanged();
    if (!w->parent) {
        if (s_copies)
            s_copies->Created(hwnd, w->cls->name.c_str(), w->text.c_str());
        // Read from the window, not from dwStyle, as the WM_CREATE handler may have shown or
        // hidden it.
        if (w->style & WS_VISIBLE)
            Activate(w);
    }
    return hwnd;
}

extern "C" BOOL DestroyWindow(HWND hWnd)
{
    EnterCall();
    Window *w = FromHandleOrDestroying(hWnd);
    BOOL ok = w != nullptr;
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    else if (IsLive(w))
        DestroyTree(w);
    MarkChanged();
    LeaveCall();
    return ok;
}

extern "C" BOOL IsWindow(HWND hWnd)
{
    return FromHandle(hWnd) != nullptr;
}

// Falls back to the owner for a top-level window, and still answers during WM_DESTROY.
extern "C" HWND GetParent(HWND hWnd)
{
    Window *w = FromHandleOrDestroying(hWnd);
    if (!w)
        return nullptr;
    if (w->parent)
        return w->parent->handle;
    return w->owner ? w->owner->handle : nullptr;
}

// Every command but SW_HIDE shows the window the same way. The result is the window's own earlier
// WS_VISIBLE bit, even if a parent was hidden.
extern "C" BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    Window *w = FromHandle(hWnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    if (nCmdShow == SW_HIDE) {
        w->style &= ~DWORD(WS_VISIBLE);
        if (ActiveWindow() == w)
            Deactivate();
    } else {
        w->style |= WS_VISIBLE;
        if (!w->parent && ActiveWindow() != w)
            Activate(w);
    }
    MarkChanged();
    return wasVisible;
}

extern "C" BOOL UpdateWindow(HWND hWnd)
{
    // Painting is the display's: it draws whatever changed once idle.
    return FromHandle(hWnd) != nullptr;
}

extern "C" BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    Window *w = FromHandleOrDestroying(hWnd);
    if (!w || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT r = w->rect;
    // Children are placed in their top-level window's client area, below
    // its title.
    Window *top = w;
    while (top->parent)
        top = top->parent;
    if (top != w) {
        // With the top window at (0, 0) and a title 24 high, a child {10, 20, 60, 50} in a panel
        // at (5, 40) has at = (15, 60), so dx is 5, dy is 64 and the result is {15, 84, 65, 114}.
        POINT at = OriginIn(w, top);
        LONG dx = top->rect.left + at.x - r.left, dy = top->rect.top + TitleHeight() + at.y - r.top;
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    *lpRect = r;
    return TRUE;
}

extern "C" BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    Window *w = FromHandleOrDestroying(hWnd);
    if (!w || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    LONG width = w->rect.right - w->rect.left;
    LONG height = w->rect.bottom - w->rect.top;
    // With a title of 24 and a bar of 26, a window 320 high has a client height of 270; one
    // shorter than both gets 0.
    if (!w->parent)
        height = std::max<LONG>(0, height - TitleHeight() - BarHeight());
    *lpRect = {0, 0, width, height};
    return TRUE;
}

extern "C" BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    (void)bRepaint;
    Window *w = FromHandle(hWnd);
    if (!w)
        return FALSE;
    RECT before{};
    // Taken before rect changes, since KeepFilling finds the filling children by the old size.
    GetClientRect(hWnd, &before);
    w->rect = {X, Y, X + nWidth, Y + nHeight};
    RECT client{};
    GetClientRect(hWnd, &client);
    SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    KeepFilling(hWnd, before);
    MarkChanged();
    return TRUE;
}

extern "C" HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    // A null name matches anything, and the oldest live match wins before other copies are asked.
    for (Window *w : TopLevelWindows()) {
        if (!IsLive(w))
            continue;
        if (lpClassName && !EqualNoCase(w->cls->name, lpClassName))
            continue;
        if (lpWindowName && !EqualNoCase(w->text, lpWindowName))
            continue;
        return w->handle;
    }
    return s_copies ? s_copies->Find(lpClassName, lpWindowName) : nullptr;
}
