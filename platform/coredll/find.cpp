// The report view as the frame and the input find it.
#include "find.h"

#include "internal.h"

namespace platform {

HWND FindView(HWND topLevel)
{
    Window *w = FromHandle(topLevel);
    if (!w)
        return nullptr;
    for (Window *c : w->children) {
        if (ClassIs(c, u"edit"))
            return c->handle;
    }
    return nullptr;
}

} // namespace platform
