/*
 * Turns a key from one of its names into another: the host's name, the name a script uses and the
 * virtual-key code. The three lookups walk the same short table from the top and give the first
 * match, or nullptr; what they return points into that constant table. KeyOfCode and ShownSoftKey
 * build on them, the one going from a key code to a name and on to a virtual key, the other from a
 * virtual key to its name and label.
 */
#include "seam/keypad.h"

#include "text/utf.h"

namespace platform {

// The arrows left and right have no script name: there left and right are
// the soft keys, as the handset's user calls them.
const HostKey kHostKeys[] = {
    {"F1", "left", VK_F1, "the left soft key"},
    {"F2", "right", VK_F2, "the right soft key"},
    {"Up", "up", VK_UP, "the caret up a line"},
    {"Down", "down", VK_DOWN, "the caret down a line"},
    {"Enter", "enter", VK_RETURN, "a new line in the view"},
    {"Esc", "back", VK_ESCAPE, "Back: in the view, deletes the character before the caret"},
    {"Backspace", "backspace", VK_BACK, "deletes the character before the caret"},
    {"Delete", "delete", VK_DELETE, "deletes the character after the caret"},
    {"Left", nullptr, VK_LEFT, "the caret back a character"},
    {"Right", nullptr, VK_RIGHT, "the caret forward a character"},
    {"Home", "home", VK_HOME, "the caret to the start of its line"},
    {"End", "end", VK_END, "the caret to the end of its line"},
    {"PageUp", "pageup", VK_PRIOR, "the view and the caret up a page"},
    {"PageDown", "pagedown", VK_NEXT, "the view and the caret down a page"},
};
const size_t kHostKeyCount = sizeof kHostKeys / sizeof *kHostKeys;

const HostKey *HostKeyNamed(std::string_view name)
{
    for (const HostKey &k : kHostKeys)
        if (name == k.name)
            return &k;
    return nullptr;
}

const HostKey *ScriptKeyNamed(std::string_view script)
{
    for (const HostKey &k : kHostKeys)
        if (k.script && script == k.script)
            return &k;
    return nullptr;
}

const HostKey *HostKeyOf(UINT vk)
{
    for (const HostKey &k : kHostKeys)
        if (k.vk == vk)
            return &k;
    return nullptr;
}

// found tells only whether the code is in the table: a code listed under a name that no host key
// has gives found true and 0.
UINT KeyOfCode(const NamedKeyCode *table, size_t count, unsigned code, bool &found)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].code == code) {
            found = true;
            const HostKey *key = HostKeyNamed(table[i].name);
            return key ? key->vk : 0;
        }
    }
    found = false;
    return 0;
}

std::string ScriptKeyList()
{
    std::string names;
    const char *last = nullptr;
    for (const HostKey &k : kHostKeys) {
        if (!k.script)
            continue;
        // A name waits in last until another follows, so that the final one can be joined with
        // "or": a, b or c.
        if (last)
            names += std::string(names.empty() ? "" : ", ") + last;
        last = k.script;
    }
    return last ? names + " or " + last : names;
}

ShownKey ShownSoftKey(UINT vk, std::u16string_view label)
{
    ShownKey key;
    const HostKey *k = HostKeyOf(vk);
    if (!k)
        return key;
    key.vk = vk;
    key.text = FromUtf8(k->name);
    // A label of spaces alone adds nothing: the text is then just F1, with no space after it.
    size_t end = label.find_last_not_of(u' ');
    if (end != std::u16string_view::npos)
        key.text += u' ' + std::u16string(label.substr(0, end + 1));
    return key;
}

} // namespace platform
