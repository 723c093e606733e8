#include "terminal/keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <string>

#include "coredll/input.h"
#include "coredll/utf.h"

namespace platform::terminal {

namespace {

struct KeyName {
    int code;
    UINT vk;
};

// Keys that ncurses decodes from the terminal's escape sequences.
const KeyName kFunctionKeys[] = {
    {KEY_F(1), VK_F1},        {KEY_F(2), VK_F2},       {KEY_ENTER, VK_RETURN},
    {KEY_BACKSPACE, VK_BACK}, {KEY_LEFT, VK_LEFT},     {KEY_RIGHT, VK_RIGHT},
    {KEY_UP, VK_UP},          {KEY_DOWN, VK_DOWN},     {KEY_HOME, VK_HOME},
    {KEY_END, VK_END},        {KEY_DC, VK_DELETE},
};

// Characters that are keys rather than text.
const KeyName kControlKeys[] = {
    {'\r', VK_RETURN}, {'\n', VK_RETURN}, {0x7F, VK_BACK}, {0x08, VK_BACK}, {0x1B, VK_ESCAPE},
};

UINT Lookup(const KeyName *table, size_t count, int code)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].vk;
    return 0;
}

bool IsText(wint_t c)
{
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

} // namespace

void ReadKeys()
{
    // Consecutive characters go to the core as one piece of typed text.
    std::u16string typed;
    auto press = [&typed](UINT vk) {
        if (!typed.empty()) {
            TypeText(typed);
            typed.clear();
        }
        PressKey(vk);
    };
    wint_t c;
    for (;;) {
        int kind = get_wch(&c);
        if (kind == ERR)
            break;
        if (kind == KEY_CODE_YES) {
            if (UINT vk = Lookup(kFunctionKeys, sizeof kFunctionKeys / sizeof *kFunctionKeys, int(c)))
                press(vk);
        } else if (UINT vk = Lookup(kControlKeys, sizeof kControlKeys / sizeof *kControlKeys, int(c))) {
            press(vk);
        } else if (IsText(c)) {
            AppendUtf16(typed, char32_t(c));
        }
    }
    if (!typed.empty())
        TypeText(typed);
}

} // namespace platform::terminal
