// The kept files as the kernel's own folder keeps them, told of changes only
// by its list of supplies (the kernel's attribute files never change under
// an open descriptor): the files stay open while nothing changes, a supply
// that comes, goes or is replaced under its name is found, and values
// rewritten in place are read anew.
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

std::string In(const std::string &path) { return std::string(kFolder) + "/" + path; }

Nodes Battery(const std::string &name, const char *capacity)
{
    return Supply(In(name), {{"type", "Battery\n"}, {"capacity", capacity}});
}

Nodes Healthy()
{
    return Join({Supply(In("AC"), {{"type", "Mains\n"}, {"online", "0\n"}}), Battery("BAT0", "77\n")});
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

TEST(KeptByListing, FilesStayOpenWhileNothingChanges)
{
    SupplyTree tree(Healthy());
    SupplyFiles files(tree.Root() + "/" + kFolder, SupplyFiles::Keeping::ByListing);
    ASSERT_TRUE(files.Update());
    ASSERT_EQ(Capacity(files), "77");
    int kept = Find(files, "BAT0")->fds[platform::battery::kCapacity];
    ASSERT_GE(kept, 0);
    ASSERT_TRUE(files.Update());
    EXPECT_EQ(Capacity(files), "77");
    EXPECT_EQ(Find(files, "BAT0")->fds[platform::battery::kCapacity], kept);
}

struct Change {
    const char *name;
    std::function<void(SupplyTree &)> apply;
    std::string capacity;
    size_t supplies;
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

class KeptByListingChange : public testing::TestWithParam<Change> {};

TEST_P(KeptByListingChange, IsSeen)
{
    SupplyTree tree(Healthy());
    SupplyFiles files(tree.Root() + "/" + kFolder, SupplyFiles::Keeping::ByListing);
    ASSERT_TRUE(files.Update());
    ASSERT_EQ(Capacity(files), "77");
    GetParam().apply(tree);
    files.Update();
    EXPECT_EQ(Capacity(files), GetParam().capacity);
    EXPECT_EQ(files.Supplies().size(), GetParam().supplies);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptByListingChange,
    testing::Values(
        Change{"value_rewritten_in_place", [](SupplyTree &t) { t.Add(Node{In("BAT0/capacity"), "76\n"}); }, "76",
               2},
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
        Change{"battery_removed", [](SupplyTree &t) { t.Remove(In("BAT0")); }, "none", 1},
        Change{"folder_replaced",
               [](SupplyTree &t) {
                   std::filesystem::rename(t.Root() + "/" + kFolder, t.Root() + "/old");
                   t.Add(Battery("BAT0", "12\n"));
               },
               "12", 1}),
    [](const testing::TestParamInfo<Change> &info) { return std::string(info.param.name); });

} // namespace
