// Strings of a module's string table, used in place.
#ifndef CELLORA_WIN32_STRINGS_H
#define CELLORA_WIN32_STRINGS_H

#include "platform.h"

// The string's units inside the resource (as stored, NUL included if it
// was written with one) and their number; an empty string for an id with
// no string in a block that exists; NULL when there is no such block.
LPCWSTR FindResourceString(HINSTANCE hInstance, UINT uID, WORD *pcch);

#endif
