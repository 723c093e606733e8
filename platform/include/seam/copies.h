// The copies of the program in other processes, as the desktop they run on
// finds them: FindWindowW and SetForegroundWindow reach them through here,
// and every top-level window of ours is told here as it comes and goes, so
// that the other copies can find it.  On the real machine the desktop sets
// its SingleCopy (instance/single_copy.h) as a host starts; with none set,
// the program is alone.
#ifndef CELLORA_SEAM_COPIES_H
#define CELLORA_SEAM_COPIES_H

#include "coredll/coredll.h"

namespace platform {

class OtherCopies {
public:
    virtual ~OtherCopies() = default;
    // A top-level window of another copy with this class and title (a null
    // title matches any), ignoring case; nullptr when there is none.
    virtual HWND Find(LPCWSTR className, LPCWSTR title) = 0;
    // Brings a window Find found to the front of its copy.
    virtual BOOL Raise(HWND foreign) = 0;
    // A top-level window of ours exists now (its WM_CREATE has returned),
    // or has gone.
    virtual void Created(HWND hwnd, LPCWSTR className, LPCWSTR title) = 0;
    virtual void Destroyed(HWND hwnd) = 0;
};

// nullptr: none (the default).
void SetOtherCopies(OtherCopies *copies);

// SetForegroundWindow's bit 0, which real handles leave clear: bring the
// window the user last used over it (a message box, say) along with it.
inline HWND WithOwnedWindows(HWND hwnd)
{
    return reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hwnd) | 1);
}
inline bool AsksForOwnedWindows(HWND hwnd)
{
    return (reinterpret_cast<UINT_PTR>(hwnd) & 1) != 0;
}
inline HWND WithoutOwnedFlag(HWND hwnd)
{
    return reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(hwnd) & ~UINT_PTR(1));
}

} // namespace platform

#endif
