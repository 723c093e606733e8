#include "class_key.h"

#include <cstdint>
#include <cstdio>

namespace platform {

std::string ClassKey(const std::u32string &folded)
{
    // FNV-1a: a stable, well-spread name; the answerer still compares the
    // class itself, so a collision costs nothing but a shared lock.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char32_t c : folded) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (static_cast<uint32_t>(c) >> shift) & 0xff;
            hash *= 0x100000001b3ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace platform
