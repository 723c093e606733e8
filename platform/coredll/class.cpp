// Window classes: the program's own and the platform's built-in ones.
#include <memory>
#include <vector>

#include "edit.h"
#include "internal.h"

namespace platform {

namespace {

// Each class is held by pointer, so the addresses FindClass hands out stay good when the vector
// grows.
std::vector<std::unique_ptr<WindowClass>> s_classes;
ATOM s_nextAtom = 0xC000;
bool s_systemClassesReady;

// Runs on the first lookup, not at start-up, so classes the program registered before then stand
// ahead of the built-in ones in s_classes.
void EnsureSystemClasses()
{
    if (s_systemClassesReady)
        return;
    s_systemClassesReady = true;
    RegisterEditClass();
}

} // namespace

WindowClass *FindClass(LPCWSTR name, HINSTANCE instance)
{
    EnsureSystemClasses();
    if (!name)
        return nullptr;
    for (auto &cls : s_classes) {
        // The earliest match in registration order wins; a null instance accepts a class of any
        // module.
        if (EqualNoCase(cls->name, name) && (cls->system || !instance || cls->instance == instance))
            return cls.get();
    }
    // A class registered by another module of the process still serves.
    for (auto &cls : s_classes) {
        if (EqualNoCase(cls->name, name))
            return cls.get();
    }
    return nullptr;
}

void RegisterSystemClass(const char16_t *name, WNDPROC proc)
{
    for (auto &cls : s_classes) {
        // Only system classes count as duplicates here: a program class of the same name does not
        // keep the built-in one out.
        if (cls->system && EqualNoCase(cls->name, name))
            return;
    }
    auto cls = std::make_unique<WindowClass>();
    cls->name = name;
    cls->proc = proc;
    cls->system = true;
    s_classes.push_back(std::move(cls));
}

} // namespace platform

using namespace platform;

extern "C" ATOM RegisterClassW(const WNDCLASSW *lpWndClass)
{
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (auto &cls : s_classes) {
        // The same name may be registered again under another instance, or beside a system class.
        if (!cls->system && cls->instance == lpWndClass->hInstance && EqualNoCase(cls->name, lpWndClass->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto cls = std::make_unique<WindowClass>();
    cls->name = lpWndClass->lpszClassName;
    cls->style = lpWndClass->style;
    cls->proc = lpWndClass->lpfnWndProc;
    cls->instance = lpWndClass->hInstance;
    cls->background = lpWndClass->hbrBackground;
    s_classes.push_back(std::move(cls));
    // The first class gets 0xC000, the next 0xC001; system classes use up no atom, and lookup goes
    // by name alone.
    return s_nextAtom++;
}
