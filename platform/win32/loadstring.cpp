// The handset's LoadStringW: a pointer into the string table when asked
// with no buffer, the desktop's call otherwise.
#include "platform.h"

#include "strings.h"

#undef LoadStringW

LPCWSTR FindResourceString(HINSTANCE hInstance, UINT uID, WORD *pcch)
{
    // Sixteen strings to a block, each a length word and that many units.
    HRSRC hrsrc = FindResourceW(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
    if (!hrsrc)
        return NULL;
    HGLOBAL hglobal = LoadResource(hInstance, hrsrc);
    const WCHAR *block = hglobal ? static_cast<const WCHAR *>(LockResource(hglobal)) : NULL;
    if (!block)
        return NULL;
    const WCHAR *end = block + SizeofResource(hInstance, hrsrc) / sizeof(WCHAR);
    const WCHAR *entry = block;
    for (UINT i = 0; i < (uID & 15); ++i) {
        if (entry >= end)
            return NULL;
        entry += 1 + *entry;
    }
    if (entry >= end || entry + 1 + *entry > end)
        return NULL;
    *pcch = *entry;
    // An empty string, its length word before it like any other's.
    static const WCHAR kEmpty[] = {0, 0};
    return *entry ? entry + 1 : kEmpty + 1;
}

extern "C" INT_PTR WINAPI HandsetLoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    if (lpBuffer == NULL && cchBufferMax == 0) {
        WORD cch;
        return reinterpret_cast<INT_PTR>(FindResourceString(hInstance, uID, &cch));
    }
    return LoadStringW(hInstance, uID, lpBuffer, cchBufferMax);
}
