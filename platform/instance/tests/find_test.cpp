// Finding and raising a copy that runs elsewhere, by class and title.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include <poll.h>
#include <unistd.h>

#include "harness.h"
#include "../wire.h"

using namespace instance_test;
using platform::SingleCopy;
using platform::IsForeignHandle;

namespace {

// Published handles of the running copy. Their top 16 bits are not the 0xCE11 tag, so Raise turns
// them down before it looks for a remembered token.
const HWND kMain = Local(0x1000);
const HWND kOther = Local(0x2000);
const HWND kAccented = Local(0x3000);

class FindTest : public ::testing::Test {
protected:
    TempRuntimeDir dir;
    ThreadCopy copy{{{kMain, u"cellora", u"Cellora 0.8"},
                     {kOther, u"other", u"Other"},
                     {kAccented, u"\u00e9t\u00e9", u"\u00dcn\u00efcode"}}};
    SingleCopy launch{"cellora"};
    std::vector<std::string> told;
    void SetUp() override
    {
        KeepTold(launch, told);
        ASSERT_TRUE(launch.Open()) << launch.Error();
    }
};

struct Query {
    const char16_t *className;
    const char16_t *title;
    HWND expected;    // the running copy's own window, or nullptr
};

TEST_F(FindTest, ClassAndTitleMustBothMatchIgnoringCase)
{
    const Query queries[] = {
        {u"cellora", u"Cellora 0.8", kMain},
        {u"CELLORA", u"cELLORA 0.8", kMain},
        {u"cellora", nullptr, kMain},
        {nullptr, u"other", nullptr}, // another process's windows are found by class only
        {u"\u00c9T\u00c9", u"\u00fcN\u00cfCODE", kAccented},
        {u"cellora", u"Cellora 0.9", nullptr},
        {u"cellora", u"", nullptr},
        {u"cellora", u"Cellora 0.8 ", nullptr},
        {u"other", u"Cellora 0.8", nullptr},
        {nullptr, u"Cellora", nullptr},
    };
    for (const Query &q : queries) {
        SCOPED_TRACE(testing::Message() << "query #" << (&q - queries));
        HWND found = launch.Find(q.className, q.title);
        if (!q.expected) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        // The token names the right window of the other copy.
        size_t before = copy.Raised().size();
        EXPECT_TRUE(launch.Raise(found));
        std::vector<HWND> raised = copy.Raised();
        ASSERT_EQ(raised.size(), before + 1);
        EXPECT_EQ(raised.back(), q.expected);
    }
}

TEST_F(FindTest, ForeignHandlesAreTaggedAndKeepBitZeroFree)
{
    HWND found = launch.Find(u"cellora", u"Cellora 0.8");
    ASSERT_NE(found, nullptr);
    uintptr_t value = reinterpret_cast<uintptr_t>(found);
    EXPECT_EQ(value & 1, 0u);
    EXPECT_TRUE(IsForeignHandle(found));
    EXPECT_TRUE(IsForeignHandle(reinterpret_cast<HWND>(value | 1)));
    int onStack = 0;
    EXPECT_FALSE(IsForeignHandle(reinterpret_cast<HWND>(&onStack)));
    EXPECT_FALSE(IsForeignHandle(kMain));
    EXPECT_FALSE(IsForeignHandle(nullptr));

    // SetForegroundWindow passes the handle with bit 0 set.
    EXPECT_TRUE(launch.Raise(reinterpret_cast<HWND>(value | 1)));
    EXPECT_EQ(copy.Raised(), std::vector<HWND>{kMain});
    EXPECT_FALSE(launch.Raise(kMain));
    EXPECT_FALSE(launch.Raise(reinterpret_cast<HWND>(value + 4)));
}

TEST(FindWhere, RaiseTellsWhichCopyAndWhereItShows)
{
    TempRuntimeDir dir;
    struct Case {
        std::string where; // what the running copy says
        std::string shown; // what the asker's user reads of it
    };
    const Case cases[] = {
        {"on the terminal /dev/pts/3", "on the terminal /dev/pts/3"},
        {"", ""},
        {std::string(2000, 'x'), std::string(platform::wire::kMaxWhere, 'x')},
        // Cut before a character that would not fit whole, never inside it.
        {std::string(510, 'x') + "\xE2\x82\xAC", std::string(510, 'x')},
        {std::string(511, 'x') + "\xC3\xA9", std::string(511, 'x')},
        {std::string(509, 'x') + "\xF0\x9F\x94\x8B", std::string(509, 'x')},
        {std::string(508, 'x') + "\xF0\x9F\x94\x8B!", std::string(508, 'x') + "\xF0\x9F\x94\x8B"},
        {std::string(509, 'x') + "\xE2\x82\xAC!", std::string(509, 'x') + "\xE2\x82\xAC"},
        // Bytes that are no character are cut where they stand.
        {std::string(511, 'x') + "\x80\x80", std::string(511, 'x') + "\\x80"},
        // What another process says can't turn this copy's line around or
        // hide part of it.
        {"on the terminal \u202E/dev/pts/3", "on the terminal \\xe2\\x80\\xae/dev/pts/3"},
        {"\u2066on\u200B\u2028\x1B[2J", "\\xe2\\x81\\xa6on\\xe2\\x80\\x8b\\xe2\\x80\\xa8\\x1b[2J"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where.substr(0, 40));
        ThreadCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}, c.where};
        std::string shown = c.shown.empty() ? "" : " " + c.shown;
        EXPECT_EQ(LaunchAndRaise(), std::vector<std::string>{"cellora: Cellora 0.8 is already running" + shown +
                                                             " (process " + std::to_string(getpid()) +
                                                             "); brought it to the front"});
    }
}

TEST_F(FindTest, WithdrawnWindowIsNotFoundAndTheClassIsFreeAgain)
{
    HWND found = launch.Find(u"cellora", u"Cellora 0.8");
    ASSERT_NE(found, nullptr);
    copy.Do([](SingleCopy &c) { c.Destroyed(kMain); });
    EXPECT_FALSE(launch.Raise(found));
    EXPECT_EQ(launch.Find(u"cellora", u"Cellora 0.8"), nullptr);
    // The other class is still served by the other copy.
    EXPECT_NE(launch.Find(u"other", u"Other"), nullptr);
    EXPECT_TRUE(copy.Raised().empty());
}

TEST_F(FindTest, CreatedAgainChangesTheTitle)
{
    copy.Do([](SingleCopy &c) { c.Created(kMain, u"cellora", u"Cellora 0.9"); });
    EXPECT_EQ(launch.Find(u"cellora", u"Cellora 0.8"), nullptr);
    EXPECT_NE(launch.Find(u"cellora", u"Cellora 0.9"), nullptr);
}

// A checkout or home folder deep enough puts the socket's path past what a
// socket address holds.
TEST(FindFar, ARuntimeFolderTooLongForASocketAddressStillWorks)
{
    TempRuntimeDir dir(200);
    ThreadCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    LaunchAndRaise();
    EXPECT_EQ(copy.Raised(), std::vector<HWND>{kMain});
    EXPECT_TRUE(std::filesystem::exists(SocketPath(dir.PrivateDir(), u"cellora")));
}

TEST(FindNothing, NothingRunningMeansNotFoundAndThisCopyAnswersFromNowOn)
{
    TempRuntimeDir dir;
    std::vector<HWND> raised;
    std::vector<std::string> activations;
    SingleCopy first("cellora");
    ASSERT_TRUE(first.Open([&](HWND local, std::string &) {
        raised.push_back(local);
        activations.push_back(first.TakeActivation());
        return true;
    })) << first.Error();
    EXPECT_EQ(first.Find(u"cellora", u"Cellora 0.8"), nullptr);
    first.Created(kMain, u"cellora", u"Cellora 0.8");

    // The second launch asks while the first one waits in its loop on Fd().
    auto second = std::async(std::launch::async, [] {
        SingleCopy launch("cellora");
        std::vector<std::string> told;
        KeepTold(launch, told);
        if (!launch.Open())
            return false;
        HWND found = launch.Find(u"cellora", u"Cellora 0.8");
        // With the launcher's token, for the first copy to present its window with.
        launch.activation = "launcher-token-1";
        return found && launch.Raise(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1));
    });
    for (int i = 0; i < 200 && second.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++i) {
        pollfd p{first.Fd(), POLLIN, 0};
        if (poll(&p, 1, 50) > 0)
            first.Serve();
    }
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(second.get());
    EXPECT_EQ(raised, std::vector<HWND>{kMain});
    EXPECT_EQ(activations, std::vector<std::string>{"launcher-token-1"});
    EXPECT_EQ(first.TakeActivation(), "");
}

TEST(FindNothing, AnUnopenedCopyFindsAndRaisesNothing)
{
    TempRuntimeDir dir;
    ThreadCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    SingleCopy launch("cellora");
    EXPECT_EQ(launch.Fd(), -1);
    EXPECT_EQ(launch.Find(u"cellora", u"Cellora 0.8"), nullptr);
    EXPECT_EQ(launch.Serve(), 0);
}

} // namespace
