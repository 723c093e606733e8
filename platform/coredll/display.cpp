// The report view as the hosts' displays find and log it.
#include "coredll/display.h"

#include "coredll/internal.h"
#include "coredll/utf.h"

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

std::string ViewTextForLog(HWND hwndView)
{
    std::string lines;
    if (Window *view = FromHandle(hwndView))
        AppendUtf8(lines, view->text, Breaks::CrLfAsLf);
    if (!lines.empty() && lines.back() != '\n')
        lines += '\n';
    return lines + '\n';
}

} // namespace platform
