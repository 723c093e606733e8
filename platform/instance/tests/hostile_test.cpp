// Peers that don't play by the rules: garbage, floods, another user.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "../wire.h"

using namespace instance_test;
using platform::SingleCopy;
namespace wire = platform::wire;

namespace {

// Each test gets a fresh runtime folder and a copy serving in it, then speaks to the copy's socket
// directly, with bytes built here instead of through SingleCopy. After the abuse, an ordinary
// launch or a well-formed request shows whether the copy still answers. Most tests serve in a
// thread; the descriptor test calls Serve itself, and the other-user test needs separate
// processes.
const HWND kMain = Local(0x1000);

// Encodes a valid empty find, then overwrites the op at byte 4, the flags at 5 and the two text
// lengths at 6 and 8. The lengths are only claims: no text follows, so a header can announce what
// Encode was never asked to write.
std::string Header(uint8_t op, uint8_t flags, uint16_t classUnits, uint16_t titleUnits)
{
    wire::Request request;
    request.op = wire::Op::Find;
    std::string bytes = wire::Encode(request);
    bytes[4] = static_cast<char>(op);
    bytes[5] = static_cast<char>(flags);
    std::memcpy(&bytes[6], &classUnits, 2);
    std::memcpy(&bytes[8], &titleUnits, 2);
    return bytes;
}

// A header announcing an activation token of the given length.
std::string WithActivation(std::string header, uint16_t bytes)
{
    // The token's length sits at byte 10, after the title length; the token itself follows the
    // header.
    std::memcpy(&header[10], &bytes, 2);
    return header + std::string(bytes, 't');
}

std::string FindRequest(const std::u16string &className, const std::u16string &title)
{
    wire::Request request;
    request.op = wire::Op::Find;
    request.hasClass = request.hasTitle = true;
    request.className = className;
    request.title = title;
    return wire::Encode(request);
}

class HostileTest : public ::testing::Test {
protected:
    // Declaration order matters: dir must point the environment at the new folder before copy
    // starts there, and must outlive it, since members are destroyed in reverse.
    TempRuntimeDir dir;
    ThreadCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    std::string path = SocketPath(dir.PrivateDir(), u"cellora");

    void ExpectStillAnswers() { LaunchAndRaise(); }
};

TEST_F(HostileTest, MalformedRequestsAreDroppedUnanswered)
{
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"text", "FIND cellora Cellora 0.8\n"},
        {"wrong magic", std::string(64, 'x')},
        {"unknown op", Header(9, wire::kHasClass, 0, 0)},
        {"unknown flag", Header(1, 0x80, 0, 0)},
        {"class too long", Header(1, wire::kHasClass, wire::kMaxText + 1, 0)},
        {"length without its flag", Header(1, 0, 3, 0)},
        {"activation token in a find", WithActivation(Header(1, 0, 0, 0), 4)},
        {"activation token too long", WithActivation(Header(2, 0, 0, 0), wire::kMaxActivation + 1)},
        {"more than announced", FindRequest(u"cellora", u"Cellora 0.8") + "trailing"},
        {"far too much", FindRequest(u"cellora", u"Cellora 0.8") + std::string(1 << 16, '\0')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = ConnectRaw(path);
        ASSERT_GE(fd, 0);
        // The largest case carries over 64 KiB, which a blocking send could wait on; MSG_DONTWAIT
        // prevents that. The result is ignored because the copy may hang up midway, and
        // MSG_NOSIGNAL keeps that from killing the test with SIGPIPE.
        send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        EXPECT_EQ(ReadAll(fd, 5000), "");
        close(fd);
    }
    ExpectStillAnswers();
    // The one raise is the ordinary launch's just above, so none of the malformed requests caused
    // any.
    EXPECT_EQ(copy.Raised().size(), 1u);
}

TEST_F(HostileTest, RaiseOfAWindowThatWasNeverPublishedIsRefused)
{
    wire::Request request;
    request.op = wire::Op::Raise;
    // Well-formed, but the copy published only 0x1000. Unlike a malformed request, this one gets a
    // reply, with status Refused.
    request.handle = 0x2000;
    std::string bytes = wire::Encode(request);
    int fd = ConnectRaw(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    wire::Reply reply;
    ASSERT_EQ(wire::Decode(ReadAll(fd, 5000), reply), wire::Parsed::Complete);
    close(fd);
    EXPECT_EQ(reply.status, wire::Status::Refused);
    EXPECT_TRUE(copy.Raised().empty());
}

TEST_F(HostileTest, SilentAndHalfSentPeersDoNotHoldUpOthers)
{
    std::vector<int> held;
    // Seven bytes end between the two bytes of the class length at 6, so the copy can't even know
    // how much is still to come.
    std::string half = FindRequest(u"cellora", u"Cellora 0.8").substr(0, 7);
    for (int i = 0; i < 40; ++i) {
        int fd = ConnectRaw(path);
        if (fd < 0)
            continue;
        // Even peers stay silent, odd ones send the half request; all remain connected while the
        // ordinary launch asks.
        if (i % 2)
            send(fd, half.data(), half.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    EXPECT_FALSE(held.empty());
    ExpectStillAnswers();
    for (int fd : held)
        close(fd);
}

TEST_F(HostileTest, AFloodOfConnectionsIsSurvived)
{
    std::string request = FindRequest(u"cellora", u"Cellora 0.8");
    std::vector<int> flood;
    for (int i = 0; i < 400; ++i) {
        // Non-blocking, because a connect to a full backlog would otherwise wait and stall the
        // loop.
        int fd = ConnectRaw(path, true);
        if (fd < 0)
            continue; // the backlog is full
        send(fd, request.data(), request.size(), MSG_NOSIGNAL); // never read back
        flood.push_back(fd);
    }
    EXPECT_FALSE(flood.empty());
    ExpectStillAnswers();
    for (int fd : flood)
        close(fd);
}

// Out of descriptors, a waiting peer must still be answered, and must not
// leave the copy's descriptor readable for ever (a loop that spins).
TEST(OutOfDescriptors, APeerIsStillAnsweredAndNothingIsLeftWaiting)
{
    TempRuntimeDir dir;
    SingleCopy copy("cellora");
    StartCopy(copy, {{kMain, u"cellora", u"Cellora 0.8"}});
    std::string path = SocketPath(dir.PrivateDir(), u"cellora");
    std::string request = FindRequest(u"cellora", u"Cellora 0.8");

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = dup(0);
    ASSERT_GE(highest, 0);
    close(highest);
    rlimit low = saved;
    // dup returns the lowest free number, so all below it are taken. If it gives 9, the limit
    // becomes 17 and at most eight numbers, 9 to 16, remain. Only the soft limit drops, so it can
    // be raised again at the end.
    low.rlim_cur = static_cast<rlim_t>(highest) + 8;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    auto exhaust = [&] {
        for (int fd; (fd = dup(0)) >= 0;)
            fillers.push_back(fd);
    };

    // The second round checks that whatever the copy did to answer without a free descriptor can
    // be done again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The fillers of the round before are still open; giving one back leaves a descriptor for
        // the new peer.
        if (!fillers.empty()) {
            close(fillers.back());
            fillers.pop_back();
        }
        int peer = ConnectRaw(path);
        ASSERT_GE(peer, 0);
        ASSERT_EQ(send(peer, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
        // Only after the peer has connected and sent: from here Serve finds no free descriptor in
        // the process.
        exhaust();
        pollfd p{copy.Fd(), POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 1000), 1);
        EXPECT_GE(copy.Serve(), 1);
        wire::Reply reply;
        // Serve runs on this same thread, so the reply must already have been written by the
        // single call above.
        EXPECT_EQ(wire::Decode(ReadAll(peer, 1000), reply), wire::Parsed::Complete);
        EXPECT_EQ(reply.status, wire::Status::Found);
        close(peer);
        // Lets the copy deal with the peer's hanging up before its descriptor is checked for
        // quiet.
        copy.Serve();
        EXPECT_EQ(poll(&p, 1, 0), 0) << "still readable with nobody waiting";
    }
    for (int fd : fillers)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
}

// Root only: a child turns into nobody and tries the copy's socket.
TEST(OtherUser, CanNeitherFindNorRaise)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    TempRuntimeDir dir;
    ChildCopy copy{{{kMain, u"cellora", u"Cellora 0.8"}}};
    std::string path = SocketPath(dir.PrivateDir(), u"cellora");
    std::string find = FindRequest(u"cellora", u"Cellora 0.8");
    wire::Request raise;
    raise.op = wire::Op::Raise;
    raise.handle = reinterpret_cast<uintptr_t>(kMain);
    std::string raiseBytes = wire::Encode(raise);

    // Exit codes: 0 as expected, else which step went wrong.
    auto asNobody = [&](bool viaCopy) {
        pid_t pid = fork();
        if (pid == 0) {
            // The group goes first: once the user is no longer root, setgid would be refused.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(10);
            if (viaCopy) {
                SingleCopy launch("cellora");
                launch.tell = [](const std::string &) {};
                if (launch.Open())
                    _exit(11); // a folder of root's must not be taken for ours
                // Even after a failed Open, Find must return null. _exit also skips the
                // destructors of the inherited dir and copy, which belong to the parent.
                _exit(launch.Find(u"cellora", u"Cellora 0.8") ? 12 : 0);
            }
            for (const std::string *bytes : {&find, &raiseBytes}) {
                int fd = ConnectRaw(path);
                // Connecting has to succeed here, or silence would prove only that the file
                // permissions held.
                if (fd < 0)
                    _exit(13);
                send(fd, bytes->data(), bytes->size(), MSG_NOSIGNAL);
                if (!ReadAll(fd, 5000).empty())
                    _exit(14); // it answered a stranger
                close(fd);
            }
            _exit(0);
        }
        // A child killed by a signal gives -1, which matches none of the exit codes.
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(asNobody(true), 0);
    // The folder keeps strangers out; open it up so the copy itself has to
    // turn the stranger away.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
    // Mode 0711 lets others pass through a folder whose path they know; connecting also needs
    // write permission on the socket itself.
    ASSERT_EQ(chmod(dir.PrivateDir().c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    EXPECT_EQ(asNobody(false), 0);
    ASSERT_EQ(chmod(dir.PrivateDir().c_str(), 0700), 0);

    EXPECT_TRUE(copy.Raised().empty());
    SingleCopy owner("cellora");
    ASSERT_TRUE(owner.Open()) << owner.Error();
    // The counterpart to the silence above: the copy is alive and answers the same search from its
    // own user.
    EXPECT_NE(owner.Find(u"cellora", u"Cellora 0.8"), nullptr);
}

} // namespace
