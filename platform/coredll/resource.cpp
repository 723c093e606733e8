// Resources compiled by the resource compiler (.res layout) and linked into
// the program, found by type, name and language.
#include <algorithm>
#include <cstring>
#include <vector>

#include "seam/host.h"
#include "internal.h"

// Where the program's compiled resources were linked in; absent in a
// program without any.
extern "C" {
extern const unsigned char platform_module_resources[] __attribute__((weak));
extern const unsigned char platform_module_resources_end[] __attribute__((weak));
}

namespace platform {

namespace {

// A type or a name: a number, or a string, kept folded as names are
// matched, ignoring case.
struct ResId {
    WORD number = 0;
    std::u32string name;
    bool Matches(LPCWSTR id) const
    {
        if (IS_INTRESOURCE(id))
            return name.empty() && number == WORD(reinterpret_cast<ULONG_PTR>(id));
        return !name.empty() && name == FoldCase(id);
    }
};

struct Resource {
    ResId type;
    ResId name;
    WORD language = 0;
    const unsigned char *data = nullptr;
    DWORD size = 0;
};

struct Module {
    std::vector<Resource> resources;
};

DWORD ReadDword(const unsigned char *p)
{
    DWORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

WORD ReadWord(const unsigned char *p)
{
    WORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads a type or name field; false when it runs past the header.
bool ReadResId(const unsigned char *&p, const unsigned char *end, ResId &id)
{
    if (end - p < 2)
        return false;
    if (ReadWord(p) == 0xFFFF) {
        if (end - p < 4)
            return false;
        id.number = ReadWord(p + 2);
        p += 4;
        return true;
    }
    std::u16string name;
    for (;;) {
        if (end - p < 2)
            return false;
        WORD c = ReadWord(p);
        p += 2;
        if (!c) {
            id.name = FoldCase(name);
            return true;
        }
        name += char16_t(c);
    }
}

// Entries that don't parse end the list: what came before them stays usable.
Module ParseRes(const unsigned char *data, size_t size)
{
    Module module;
    const unsigned char *p = data;
    const unsigned char *end = data + size;
    while (end - p >= 8) {
        DWORD dataSize = ReadDword(p);
        DWORD headerSize = ReadDword(p + 4);
        if (headerSize < 8 || headerSize > size_t(end - p) || dataSize > size_t(end - p) - headerSize)
            break;
        const unsigned char *field = p + 8;
        const unsigned char *headerEnd = p + headerSize;
        Resource res;
        if (!ReadResId(field, headerEnd, res.type) || !ReadResId(field, headerEnd, res.name))
            break;
        field = data + ((field - data + 3) & ~size_t(3));
        if (headerEnd - field >= 16)
            res.language = ReadWord(field + 6);
        res.data = p + headerSize;
        res.size = dataSize;
        // The leading empty entry that marks the format carries nothing.
        if (dataSize > 0 || res.type.number != 0 || !res.type.name.empty())
            module.resources.push_back(res);
        size_t next = (size_t(res.data - data) + dataSize + 3) & ~size_t(3);
        if (next > size)
            break;
        p = data + next;
    }
    return module;
}

Module &ProgramModule()
{
    static Module module = platform_module_resources && platform_module_resources_end
        ? ParseRes(platform_module_resources, size_t(platform_module_resources_end - platform_module_resources))
        : Module{};
    return module;
}

Module *ModuleOf(HMODULE h)
{
    return h == ProgramInstance() || h == nullptr ? &ProgramModule() : nullptr;
}

} // namespace

HINSTANCE ProgramInstance()
{
    return reinterpret_cast<HINSTANCE>(&ProgramModule());
}

} // namespace platform

using namespace platform;

extern "C" HMODULE GetModuleHandleW(LPCWSTR lpModuleName)
{
    return lpModuleName ? nullptr : ProgramInstance();
}

extern "C" HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage)
{
    Module *module = ModuleOf(hModule);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool typeSeen = false;
    for (Resource &res : module->resources) {
        if (!res.type.Matches(lpType))
            continue;
        typeSeen = true;
        if (res.name.Matches(lpName) && (wLanguage == 0 || res.language == wLanguage))
            return reinterpret_cast<HRSRC>(&res);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

extern "C" HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
    // Any language will do; the first in the compiled file wins.
    return FindResourceExW(hModule, lpType, lpName, 0);
}

extern "C" LPCVOID LoadResourceData(HMODULE hModule, HRSRC hResInfo)
{
    (void)hModule;
    return hResInfo ? reinterpret_cast<Resource *>(hResInfo)->data : nullptr;
}

extern "C" DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    (void)hModule;
    return hResInfo ? reinterpret_cast<Resource *>(hResInfo)->size : 0;
}

// With no buffer, a pointer to the string in place, read-only; it ends in
// NUL only when stored so, and its length is the word before it.  With a
// buffer, the string copied, a NUL stored with it counted, cut to the
// buffer and terminated; the units copied are returned.  A string of no
// units (an empty slot of a block of sixteen) is found, empty.
extern "C" INT_PTR LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    // Strings come sixteen to a block, each a length word and its units.
    HRSRC block = FindResourceW(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
    if (!block)
        return 0;
    if (lpBuffer && cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const unsigned char *p = static_cast<const unsigned char *>(LoadResourceData(hInstance, block));
    const unsigned char *end = p + SizeofResource(hInstance, block);
    for (UINT i = 0; i < (uID & 15); ++i) {
        if (end - p < 2)
            return 0;
        p += 2 + 2 * size_t(ReadWord(p));
        if (p > end)
            return 0;
    }
    if (end - p < 2)
        return 0;
    WORD length = ReadWord(p);
    if (size_t(end - p - 2) < 2 * size_t(length))
        return 0;
    const char16_t *text = reinterpret_cast<const char16_t *>(p + 2);
    if (!lpBuffer || cchBufferMax == 0) {
        // An empty string, its length word before it like any other's.
        static const char16_t kEmpty[] = {0, 0};
        return reinterpret_cast<INT_PTR>(length ? text : kEmpty + 1);
    }
    size_t n = std::min<size_t>(length, size_t(cchBufferMax) - 1);
    std::memcpy(lpBuffer, text, n * 2);
    lpBuffer[n] = 0;
    if (n == 0)
        SetLastError(ERROR_SUCCESS);
    return INT_PTR(n);
}
