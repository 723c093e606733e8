// The files as the kernel's own folder keeps them: open from one reading to
// the next, its list of supplies looked at again only when the count of
// device events has moved (here a file the test moves itself, as the kernel
// moves /sys/kernel/uevent_seqnum whenever a device comes or goes).  Values
// rewritten in place are read anew at once; a supply that comes, goes or is
// replaced under its name is found once the count moves.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "battery/supply_files.h"
#include "supply_tree.h"

namespace {

using battery_test::Join;
using battery_test::Node;
using battery_test::Nodes;
using battery_test::Supply;
using battery_test::SupplyTree;
using platform::battery::Kind;
using platform::battery::SupplyFiles;

constexpr const char *kFolder = "power_supply";
constexpr const char *kEventCount = "uevent_seqnum";

std::string In(const std::string &path) { return std::string(kFolder) + "/" + path; }

Nodes Battery(const std::string &name, const char *capacity)
{
    return Supply(In(name), {{"type", "Battery\n"}, {"capacity", capacity}});
}

Nodes Healthy()
{
    return Join({Supply(In("AC"), {{"type", "Mains\n"}, {"online", "0\n"}}), Battery("BAT0", "77\n"),
                 {{kEventCount, "4120\n"}}});
}

platform::battery::Supply *Find(SupplyFiles &files, const char *name)
{
    for (auto &supply : files.Supplies()) {
        if (supply.name == name)
            return &supply;
    }
    return nullptr;
}

// BAT0's capacity as read now; "none" without a BAT0 battery.
std::string Capacity(SupplyFiles &files)
{
    auto *battery = Find(files, "BAT0");
    if (!battery || battery->kind != Kind::Battery)
        return "none";
    platform::battery::Value value;
    files.Read(*battery, platform::battery::kCapacity, value);
    return std::string(value.Text());
}

class KernelFolder : public testing::Test {
protected:
    SupplyTree tree{Healthy()};
    SupplyFiles files{tree.Root() + "/" + kFolder, tree.Root() + "/" + kEventCount};

    void MoveCount() { tree.Add(Node{kEventCount, "4121\n"}); }
};

TEST_F(KernelFolder, FilesStayOpenWhileNothingChanges)
{
    ASSERT_TRUE(files.Update());
    ASSERT_EQ(Capacity(files), "77");
    int kept = Find(files, "BAT0")->fds[platform::battery::kCapacity];
    ASSERT_GE(kept, 0);
    tree.Add(Node{In("BAT0/capacity"), "76\n"});
    ASSERT_TRUE(files.Update());
    EXPECT_EQ(Capacity(files), "76");
    EXPECT_EQ(Find(files, "BAT0")->fds[platform::battery::kCapacity], kept);
    // A device event elsewhere: the list is looked at, found the same, and
    // the files stay.
    MoveCount();
    ASSERT_TRUE(files.Update());
    EXPECT_EQ(Find(files, "BAT0")->fds[platform::battery::kCapacity], kept);
}

// Without a count to read, the list is looked at at every reading.
TEST_F(KernelFolder, WithoutACountTheListIsLookedAtEachTime)
{
    tree.Remove(kEventCount);
    ASSERT_TRUE(files.Update());
    ASSERT_EQ(files.Supplies().size(), 2u);
    tree.Add(Battery("BAT1", "40\n"));
    ASSERT_TRUE(files.Update());
    EXPECT_EQ(files.Supplies().size(), 3u);
}

struct Change {
    const char *name;
    std::function<void(SupplyTree &)> apply;
    std::string capacity;
    size_t supplies;
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

class KernelFolderChange : public KernelFolder, public testing::WithParamInterface<Change> {};

TEST_P(KernelFolderChange, IsSeenOnceTheCountMoves)
{
    ASSERT_TRUE(files.Update());
    ASSERT_EQ(Capacity(files), "77");
    GetParam().apply(tree);
    // Until the count moves, the list isn't read.
    ASSERT_TRUE(files.Update());
    EXPECT_EQ(files.Supplies().size(), 2u);
    MoveCount();
    ASSERT_TRUE(files.Update());
    EXPECT_EQ(Capacity(files), GetParam().capacity);
    EXPECT_EQ(files.Supplies().size(), GetParam().supplies);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KernelFolderChange,
    testing::Values(
        Change{"battery_replaced_under_its_name",
               [](SupplyTree &t) {
                   // The old one is kept until the new one is made, so that
                   // the new one can't be given the old one's inode.
                   std::filesystem::rename(t.Root() + "/" + In("BAT0"), t.Root() + "/old");
                   t.Add(Battery("BAT0", "30\n"));
                   t.Remove("old");
               },
               "30", 2},
        Change{"supply_added", [](SupplyTree &t) { t.Add(Battery("BAT1", "40\n")); }, "77", 3},
        Change{"supply_removed", [](SupplyTree &t) { t.Remove(In("AC")); }, "77", 1},
        Change{"battery_removed", [](SupplyTree &t) { t.Remove(In("BAT0")); }, "none", 1}),
    [](const testing::TestParamInfo<Change> &info) { return std::string(info.param.name); });

} // namespace
