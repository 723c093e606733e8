// The per-user folder: where it is and what is accepted as ours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "../private_dir.h"

using namespace instance_test;
using platform::SingleCopy;

namespace {

// lstat reads a symbolic link itself, so a link to a folder is not reported as a folder. A path
// that can't be read gives 0, which has no file type bits and fails S_ISDIR.
mode_t ModeOf(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(PrivateDir, PathComesFromTheRuntimeFolderOrElseTmp)
{
    TempRuntimeDir dir;
    EXPECT_EQ(platform::PrivateDirPath(), dir.Path() + "/cellora");
    std::string uid = std::to_string(geteuid());
    // An empty value and a relative one must both give the same path as no variable at all, with
    // the effective user's number in its name.
    for (const char *value : {"", "relative/dir"}) {
        setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(platform::PrivateDirPath(), "/tmp/cellora-" + uid) << value;
    }
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::PrivateDirPath(), "/tmp/cellora-" + uid);
}

TEST(PrivateDir, CreatedWithMode0700WhateverTheUmask)
{
    TempRuntimeDir dir;
    // With this umask a plain mkdir of 0700 would give 0700 & ~0277 = 0500, a folder its owner
    // can't write in. The umask belongs to the whole process, so it is put back before the first
    // ASSERT, which may leave the test.
    mode_t saved = umask(0277);
    SingleCopy copy("cellora");
    bool opened = copy.Open();
    umask(saved);
    ASSERT_TRUE(opened) << copy.Error();
    EXPECT_EQ(copy.Directory(), dir.PrivateDir());
    mode_t mode = ModeOf(dir.PrivateDir());
    EXPECT_TRUE(S_ISDIR(mode));
    // 07777 takes in the set-id and sticky bits, so these must be clear as well.
    EXPECT_EQ(mode & 07777, 0700u);
}

TEST(PrivateDir, AnythingButOurOwn0700FolderIsRefused)
{
    const struct {
        const char *what;
        void (*make)(const std::string &path, const std::string &scratch);
        bool rootOnly;
    } cases[] = {
        {"group may read", [](const std::string &p, const std::string &) {
             mkdir(p.c_str(), 0700);
             chmod(p.c_str(), 0750);
         }, false},
        {"everyone may write", [](const std::string &p, const std::string &) {
             mkdir(p.c_str(), 0700);
             // chmod sets the bits exactly, whereas the mode given to mkdir is filtered by the
             // umask: under 022, 0777 would become 0755.
             chmod(p.c_str(), 0777);
         }, false},
        {"symbolic link to a good folder", [](const std::string &p, const std::string &s) {
             mkdir(s.c_str(), 0700);
             (void)!symlink(s.c_str(), p.c_str());
         }, false},
        {"a plain file", [](const std::string &p, const std::string &) {
             close(open(p.c_str(), O_CREAT | O_WRONLY, 0600));
         }, false},
        {"another user's", [](const std::string &p, const std::string &) {
             mkdir(p.c_str(), 0700);
             (void)!chown(p.c_str(), 65534, 65534);
         }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without root the chown fails and leaves our own 0700 folder, which is a good one, so the
        // case would prove nothing.
        if (c.rootOnly && geteuid() != 0)
            continue;
        TempRuntimeDir dir;
        c.make(dir.PrivateDir(), dir.Path() + "/elsewhere");
        SingleCopy copy("cellora");
        std::vector<std::string> told;
        KeepTold(copy, told);
        EXPECT_FALSE(copy.Open());
        EXPECT_EQ(told, std::vector<std::string>{"cellora: " + copy.Error() + "; not checking for another copy"});
        EXPECT_NE(copy.Error().find(dir.PrivateDir()), std::string::npos) << copy.Error();
        // A refused folder leaves an object that can still be called: Find has no copy to report
        // and there is no descriptor to watch.
        EXPECT_EQ(copy.Find(u"cellora", u"Cellora 0.8"), nullptr);
        EXPECT_EQ(copy.Fd(), -1);
        // Nothing was made through the link.
        std::error_code ec;
        std::string elsewhere = dir.Path() + "/elsewhere";
        // Only the link case makes this folder, and there it must still be empty; in the others it
        // must not exist.
        EXPECT_TRUE(!std::filesystem::exists(elsewhere, ec) || std::filesystem::is_empty(elsewhere, ec));
    }
}

} // namespace
