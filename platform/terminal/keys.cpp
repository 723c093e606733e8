#include "keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <string>

#include "seam/input.h"
#include "seam/keypad.h"
#include "text/utf.h"

namespace platform::terminal {

namespace {

// What ncurses reads from the terminal, as the keypad table names it: keys
// that ncurses decodes from the terminal's escape sequences.
const NamedKeyCode kFunctionKeys[] = {
    {KEY_F(1), "F1"},          {KEY_F(2), "F2"},     {KEY_ENTER, "Enter"},   {KEY_BACKSPACE, "Backspace"},
    {KEY_DC, "Delete"},        {KEY_UP, "Up"},       {KEY_DOWN, "Down"},     {KEY_LEFT, "Left"},
    {KEY_RIGHT, "Right"},      {KEY_HOME, "Home"},   {KEY_END, "End"},       {KEY_PPAGE, "PageUp"},
    {KEY_NPAGE, "PageDown"},
};

// The same keys with Shift held, which select as they move the caret.
const NamedKeyCode kShiftedKeys[] = {
    {KEY_SLEFT, "Left"},  {KEY_SRIGHT, "Right"},  {KEY_SR, "Up"},          {KEY_SF, "Down"},
    {KEY_SHOME, "Home"},  {KEY_SEND, "End"},      {KEY_SPREVIOUS, "PageUp"}, {KEY_SNEXT, "PageDown"},
};

// Characters that are keys rather than text.
const NamedKeyCode kControlKeys[] = {
    {'\r', "Enter"}, {'\n', "Enter"}, {0x7F, "Backspace"}, {0x08, "Backspace"}, {0x1B, "Esc"},
};

bool IsText(wint_t c)
{
    return !IsControl(c) && !IsSurrogate(c) && c <= 0x10FFFF;
}

// The next input, waiting up to the escape delay for it: the rest of a
// sequence the terminal sent at once may still be on its way.
int NextWithin(WINDOW *keys, wint_t &c)
{
    wtimeout(keys, get_escdelay());
    int kind = wget_wch(keys, &c);
    nodelay(keys, TRUE);
    return kind;
}

void PutBack(int kind, wint_t c)
{
    if (kind == KEY_CODE_YES)
        ungetch(int(c));
    else if (kind != ERR)
        unget_wch(wchar_t(c));
}

// Reads the rest of an escape sequence that ncurses did not know, given the
// character after its ESC, and drops it: a control sequence (ESC [) or SS3
// (ESC O) up to its final byte, a string (OSC, DCS and the like) up to BEL
// or ESC \, anything else (Alt and a key) as it is.  A key that interrupts
// it is put back.
void SkipSequence(WINDOW *keys, wint_t first)
{
    constexpr int kLongest = 256;
    wint_t c;
    if (first == '[' || first == 'O') {
        for (int i = 0; i < kLongest; ++i) {
            int kind = NextWithin(keys, c);
            if (kind != OK) {
                PutBack(kind, c);
                return;
            }
            if (c >= 0x40 && c <= 0x7E)
                return; // the final byte
            if (c < 0x20 || c > 0x3F) {
                PutBack(kind, c); // not part of a sequence after all
                return;
            }
        }
    } else if (first == ']' || first == 'P' || first == '_' || first == '^' || first == 'X') {
        bool escape = false;
        for (int i = 0; i < kLongest; ++i) {
            int kind = NextWithin(keys, c);
            if (kind != OK) {
                PutBack(kind, c);
                return;
            }
            if (c == 0x07 || (escape && c == '\\'))
                return;
            escape = c == 0x1B;
        }
    }
}

} // namespace

void ReadKeys(const Screen &screen)
{
    // Consecutive characters go to the core as one piece of typed text.
    std::u16string typed;
    auto press = [&typed](UINT vk, bool shift = false) {
        if (!typed.empty()) {
            TypeText(typed);
            typed.clear();
        }
        if (vk)
            PressKey(vk, shift);
    };
    WINDOW *keys = screen.KeysWindow();
    wint_t c;
    for (;;) {
        int kind = wget_wch(keys, &c);
        if (kind == ERR)
            break;
        bool found = false;
        if (kind == KEY_CODE_YES) {
            MEVENT event;
            if (c == KEY_MOUSE) {
                if (getmouse(&event) == OK && (event.bstate & (BUTTON1_PRESSED | BUTTON1_RELEASED))) {
                    // A click in the view places the caret there, as a tap
                    // would; one on a soft key presses it.
                    int x = 0, y = 0;
                    bool pressed = event.bstate & BUTTON1_PRESSED;
                    if (screen.InView(event.y, event.x, y, x)) {
                        press(0);
                        PointerInView(pressed ? Pointer::Press : Pointer::Release, x, y);
                    } else if (pressed) {
                        press(screen.SoftKeyAt(event.y, event.x));
                    }
                }
                continue;
            }
            if (UINT vk = KeyOfCode(kShiftedKeys, unsigned(c), found); found) {
                press(vk, true);
                continue;
            }
            // A key the keypad doesn't have is dropped.
            press(KeyOfCode(kFunctionKeys, unsigned(c), found));
        } else if (c == 0x1B) {
            // ncurses has waited for the rest of any sequence it knows: what
            // is already there is the rest of one it doesn't.
            wint_t next;
            int nextKind = wget_wch(keys, &next);
            if (nextKind == ERR || (nextKind == OK && next == 0x1B)) {
                PutBack(nextKind, next);
                press(KeyOfCode(kControlKeys, 0x1Bu, found)); // Esc alone
            } else if (nextKind == OK) {
                SkipSequence(keys, next);
            }
            // else Alt and a key that ncurses decoded: dropped with it.
        } else if (UINT vk = KeyOfCode(kControlKeys, unsigned(c), found); found) {
            press(vk);
        } else if (IsText(c)) {
            AppendUtf16(typed, char32_t(c));
        }
    }
    if (!typed.empty())
        TypeText(typed);
}

} // namespace platform::terminal
