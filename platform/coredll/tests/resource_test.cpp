// Resources as the resource compiler lays them out, found by type, name and
// language; strings used in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "seam/host.h"

namespace {

HINSTANCE Module()
{
    return platform::ProgramInstance();
}

std::u16string Units(const char16_t *p, size_t n)
{
    return std::u16string(p, n);
}

TEST(LoadString, WithoutBufferPointsIntoTheResource)
{
    auto one = reinterpret_cast<const char16_t *>(LoadStringW(Module(), 1, nullptr, 0));
    ASSERT_NE(one, nullptr);
    // The length word before the text counts the stored NUL.
    WORD length;
    std::memcpy(&length, one - 1, sizeof length);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(Units(one, 4), std::u16string(u"One\0", 4));

    auto two = reinterpret_cast<const char16_t *>(LoadStringW(Module(), 2, nullptr, 0));
    ASSERT_NE(two, nullptr);
    std::memcpy(&length, two - 1, sizeof length);
    EXPECT_EQ(length, 3) << "stored without a NUL, so not NUL-terminated in place";

    auto empty = reinterpret_cast<const char16_t *>(LoadStringW(Module(), 18, nullptr, 0));
    ASSERT_NE(empty, nullptr) << "an empty string is found";
    std::memcpy(&length, empty - 1, sizeof length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(empty[0], u'\0');
}

TEST(LoadString, IntoABufferCopiesAndTerminates)
{
    constexpr DWORD kUntouched = 0xDEAD;
    struct {
        UINT id;
        int size;
        INT_PTR result;
        const char16_t *text; // the buffer, up to its first NUL
        DWORD error;
    } cases[] = {
        {1, 16, 4, u"One", kUntouched},        // "One\0": the stored NUL is copied and counted
        {2, 16, 3, u"Two", kUntouched},
        {17, 16, 10, u"Seventeen", kUntouched}, // second block of sixteen
        {17, 5, 4, u"Seve", kUntouched},        // cut to the buffer
        {1, 4, 3, u"One", kUntouched},          // the stored NUL cut off
        {18, 16, 0, u"", ERROR_SUCCESS},        // empty: found, with nothing in it
        {3, 16, 0, u"", ERROR_SUCCESS},         // no string within a block: the same
        {4000, 16, 0, u"#", ERROR_RESOURCE_NAME_NOT_FOUND}, // no such block: the buffer left alone
    };
    for (const auto &c : cases) {
        WCHAR buffer[16];
        buffer[0] = u'#';
        buffer[1] = 0;
        SetLastError(kUntouched);
        EXPECT_EQ(LoadStringW(Module(), c.id, buffer, c.size), c.result) << c.id;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.id;
        EXPECT_EQ(GetLastError(), c.error) << c.id;
    }
}

TEST(FindResource, ByTypeNameAndLanguage)
{
    HRSRC uk = FindResourceExW(Module(), RT_RCDATA, MAKEINTRESOURCEW(5), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK));
    HRSRC us = FindResourceExW(Module(), RT_RCDATA, MAKEINTRESOURCEW(5), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(uk, nullptr);
    ASSERT_NE(us, nullptr);
    EXPECT_EQ(SizeofResource(Module(), uk), 8u);
    EXPECT_EQ(SizeofResource(Module(), us), 2u);
    // Words are little-endian; -2 is stored as 0xFFFE.
    WORD words[4];
    std::memcpy(words, LoadResourceData(Module(), uk), sizeof words);
    EXPECT_EQ(words[2], 0xFFFE);
    EXPECT_EQ(words[3], 0xFFFF);

    HRSRC any = FindResourceW(Module(), MAKEINTRESOURCEW(5), RT_RCDATA);
    EXPECT_TRUE(any == uk || any == us) << "any language will do";
    EXPECT_NE(FindResourceW(Module(), u"named", RT_RCDATA), nullptr) << "names ignore case";
    EXPECT_EQ(FindResourceW(Module(), MAKEINTRESOURCEW(6), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(Module(), MAKEINTRESOURCEW(5), RT_ICON), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

} // namespace
