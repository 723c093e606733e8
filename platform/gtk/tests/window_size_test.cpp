// The window's kept size: what is read back, and what is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../window_size.h"

namespace {

using platform::gtk::WindowSize;

TEST(WindowSizeTest, OnlyAWellFormedLineIsASize)
{
    struct Case {
        const char *text;
        int width, height;
    };
    const Case cases[] = {
        {"700 600\n", 700, 600},
        {"1 16384\n", 1, 16384},
        {"700 600", 0, 0},        // unended
        {"700 600\n\n", 0, 0},    // more after it
        {"700  600\n", 0, 0},
        {"-700 600\n", 0, 0},
        {"0 600\n", 0, 0},
        {"16385 600\n", 0, 0},    // larger than any screen
        {"99999999999999999999 1\n", 0, 0},
        {"700 x\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case &c : cases) {
        WindowSize size = platform::gtk::ParseWindowSize(c.text);
        EXPECT_EQ(size.width, c.width) << c.text;
        EXPECT_EQ(size.height, c.height) << c.text;
    }
}

TEST(WindowSizeTest, SavedWholeAndReadBack)
{
    const char *tmp = getenv("TMPDIR");
    std::string made = std::string(tmp && *tmp ? tmp : "/tmp") + "/cellora-window-size-XXXXXX";
    char *folder = made.data();
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/state/cellora/window";
    EXPECT_FALSE(platform::gtk::LoadWindowSize(path).Kept());
    ASSERT_TRUE(platform::gtk::SaveWindowSize(path, {500, 400}));
    WindowSize size = platform::gtk::LoadWindowSize(path);
    EXPECT_EQ(size.width, 500);
    EXPECT_EQ(size.height, 400);
    EXPECT_NE(access((path + ".new").c_str(), F_OK), 0); // nothing left beside it
    // A file longer than any size is not read on.
    std::ofstream(path) << std::string(100, '7') << " 400\n";
    EXPECT_FALSE(platform::gtk::LoadWindowSize(path).Kept());
    // None kept: the file goes.
    ASSERT_TRUE(platform::gtk::SaveWindowSize(path, {}));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // A folder where the file would be: nothing read, and a failed save said so.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(platform::gtk::LoadWindowSize(path).Kept());
    EXPECT_FALSE(platform::gtk::SaveWindowSize(path, {500, 400}));
    EXPECT_EQ(system(("rm -rf " + std::string(folder)).c_str()), 0);
}

} // namespace
