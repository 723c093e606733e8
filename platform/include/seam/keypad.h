// The handset's keypad on a host's keyboard: one table that every host and
// the scripted handset read, so that a key has the same name and does the
// same everywhere, and a soft key as a bar shows it.
#ifndef CELLORA_SEAM_KEYPAD_H
#define CELLORA_SEAM_KEYPAD_H

#include <cstddef>
#include <string>
#include <string_view>

#include "coredll/coredll.h"

namespace platform {

struct HostKey {
    const char *name;    // as a keyboard labels it: "F1", "Esc", "PageUp"
    const char *script;  // its name in a handset script; nullptr: none
    UINT vk;
    const char *does;    // what it does on the handset, for a usage text
};

// Every key, in the order a usage text lists them.
extern const HostKey kHostKeys[];
extern const size_t kHostKeyCount;

// nullptr when there is no such key.
const HostKey *HostKeyNamed(std::string_view name);
const HostKey *ScriptKeyNamed(std::string_view script);
const HostKey *HostKeyOf(UINT vk);

// A host's own code for a key (an ncurses key, a GDK keyval...) and the
// keypad's name for it, in a table of the host's.
struct NamedKeyCode {
    unsigned code;
    const char *name;
};
// The virtual key that table names for code; found says whether code is in
// it (0 then: a key the keypad doesn't have).
UINT KeyOfCode(const NamedKeyCode *table, size_t count, unsigned code, bool &found);
template <size_t N> UINT KeyOfCode(const NamedKeyCode (&table)[N], unsigned code, bool &found)
{
    return KeyOfCode(table, N, code, found);
}

// The script's key names, as a list for a message: "left, right, ... or end".
std::string ScriptKeyList();

// A soft key as the bar shows it: the key's name beside its label, the way
// terminal programs show theirs ("F1 Refresh"); a blank label shows the
// name alone.
struct ShownKey {
    UINT vk = 0;           // 0: no key there
    std::u16string text;
};
ShownKey ShownSoftKey(UINT vk, std::u16string_view label);

} // namespace platform

#endif
