// The messages between copies: the decoder is the one reader of bytes from
// another process, so each malformed message must be refused as soon as it
// shows, and a good one read back as it was sent.
#include <gtest/gtest.h>

#include <cstring>

#include "../wire.h"

namespace wire = platform::wire;

namespace {

// Encodes to 56 bytes: the 20-byte header, 7 units of class (14 bytes) and 11 units of title (22
// bytes). The malformed cases below are cut and patched from these offsets.
wire::Request FindBoth()
{
    wire::Request request;
    request.op = wire::Op::Find;
    request.hasClass = request.hasTitle = true;
    request.className = u"cellora";
    request.title = u"Cellora 0.8";
    return request;
}

// Encodes to 36 bytes: the header and a 16-byte token, with both text flags clear and both text
// lengths zero.
wire::Request RaiseWithToken()
{
    wire::Request request;
    request.op = wire::Op::Raise;
    request.handle = 0x1000;
    request.activation = "launcher-token-1";
    return request;
}

// bytes with a u16 written at offset.
std::string With16(std::string bytes, size_t offset, uint16_t value)
{
    // Copied in the machine's own byte order, as the encoder does. In a request the lengths stand
    // at 6 (class), 8 (title) and 10 (activation); in a reply the length of where stands at 6.
    std::memcpy(&bytes[offset], &value, sizeof value);
    return bytes;
}

// Offsets 0 to 3 are the magic, 4 is the op or status, and 5 is a request's flags.
std::string WithByte(std::string bytes, size_t offset, uint8_t value)
{
    bytes[offset] = static_cast<char>(value);
    return bytes;
}

// A request whose header announces classUnits of class text, all of it sent.
std::string LongClass(size_t classUnits)
{
    // The title's length and flag are cleared and the body matches the announced length, so that
    // the class length is the one thing left to refuse. Otherwise a decoder without that limit
    // could still answer Bad for another reason.
    std::string bytes = With16(wire::Encode(FindBoth()).substr(0, wire::kHeaderSize), 6, uint16_t(classUnits));
    bytes = With16(bytes, 8, 0);
    bytes = WithByte(bytes, 5, wire::kHasClass);
    return bytes + std::string(classUnits * 2, 'c');
}

wire::Parsed DecodeRequest(const std::string &bytes)
{
    wire::Request request;
    return wire::Decode(bytes, request);
}

wire::Parsed DecodeReply(const std::string &bytes)
{
    wire::Reply reply;
    return wire::Decode(bytes, reply);
}

TEST(Wire, GoodMessagesReadBackAsSentAndAreAwaitedByteByByte)
{
    // The default request is a Find with neither text, a valid message that is the bare 20-byte
    // header.
    for (const wire::Request &sent : {FindBoth(), RaiseWithToken(), wire::Request{}}) {
        std::string bytes = wire::Encode(sent);
        SCOPED_TRACE(bytes.size());
        // Each proper prefix, the empty one included, must ask for more: a good message may arrive
        // in pieces of whatever size, and none may be judged bad or complete too early.
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(DecodeRequest(bytes.substr(0, n)), wire::Parsed::NeedMore) << "cut to " << n;
        wire::Request got;
        ASSERT_EQ(wire::Decode(bytes, got), wire::Parsed::Complete);
        EXPECT_EQ(got.op, sent.op);
        EXPECT_EQ(got.hasClass, sent.hasClass);
        EXPECT_EQ(got.hasTitle, sent.hasTitle);
        EXPECT_EQ(got.className, sent.className);
        EXPECT_EQ(got.title, sent.title);
        EXPECT_EQ(got.handle, sent.handle);
        EXPECT_EQ(got.activation, sent.activation);
    }
    wire::Reply sent;
    sent.status = wire::Status::Raised;
    sent.handle = 0x2000;
    sent.where = "on the terminal /dev/pts/3";
    std::string bytes = wire::Encode(sent);
    // Replies are held to the same rule, through the 16 fixed bytes and then through the text of
    // where.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(DecodeReply(bytes.substr(0, n)), wire::Parsed::NeedMore) << "cut to " << n;
    wire::Reply got;
    ASSERT_EQ(wire::Decode(bytes, got), wire::Parsed::Complete);
    EXPECT_EQ(got.status, sent.status);
    EXPECT_EQ(got.handle, sent.handle);
    EXPECT_EQ(got.where, sent.where);
}

TEST(Wire, MalformedRequestsAreRefused)
{
    const std::string find = wire::Encode(FindBoth());
    const std::string raise = wire::Encode(RaiseWithToken());
    // Each row breaks a good message in one way. Flags 0x07 and 0x83 keep both defined bits and
    // add an undefined one. The long title keeps the header and the 14 class bytes, then supplies
    // all 257 units it announces, so the limit is what refuses it. In the last row the class
    // shrinks from 7 units to 3, so the header announces 20 + 6 + 22 = 48 bytes while the 56 of
    // the original, and more, are there.
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", WithByte(find, 0, 'X')},
        {"no op", WithByte(find, 4, 0)},
        {"unknown op", WithByte(find, 4, 3)},
        {"flag 0x04", WithByte(find, 5, 0x07)},
        {"flag 0x80", WithByte(find, 5, 0x83)},
        {"only undefined flags", WithByte(WithByte(wire::Encode(wire::Request{}), 5, 0xfc), 4, 1)},
        {"class over the limit", LongClass(wire::kMaxText + 1)},
        {"class length at its largest", LongClass(0xffff)},
        {"title over the limit",
         With16(find, 8, uint16_t(wire::kMaxText + 1)).substr(0, wire::kHeaderSize + 14) +
             std::string((wire::kMaxText + 1) * 2, 't')},
        {"class length without its flag", WithByte(find, 5, wire::kHasTitle)},
        {"title length without its flag", WithByte(find, 5, wire::kHasClass)},
        {"token over the limit", With16(raise, 10, uint16_t(wire::kMaxActivation + 1)).substr(0, wire::kHeaderSize) +
                                     std::string(wire::kMaxActivation + 1, 't')},
        {"token in a find", WithByte(raise, 4, uint8_t(wire::Op::Find))},
        {"one byte more than announced", find + "x"},
        {"far more than announced", find + std::string(1 << 16, '\0')},
        {"shorter than announced, then more", With16(find, 6, 3) + "trailing bytes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeRequest(c.bytes), wire::Parsed::Bad) << c.what;
    // The fields judged as they arrive: garbage is not waited on.
    EXPECT_EQ(DecodeRequest("XLR1"), wire::Parsed::Bad);
    // Five bytes with a good magic and op 9: refused long before the header is whole.
    EXPECT_EQ(DecodeRequest(find.substr(0, 4) + "\x09"), wire::Parsed::Bad);
    // Six bytes, the last an undefined flag, with magic and op both good.
    EXPECT_EQ(DecodeRequest(find.substr(0, 5) + "\x40"), wire::Parsed::Bad);
    // The header alone announces 257 units of class. It must be refused on the length, before any
    // of the text has come.
    EXPECT_EQ(DecodeRequest(With16(find, 6, uint16_t(wire::kMaxText + 1)).substr(0, wire::kHeaderSize)),
              wire::Parsed::Bad);
}

TEST(Wire, MalformedRepliesAreRefused)
{
    wire::Reply raised;
    raised.status = wire::Status::Raised;
    raised.where = "in a window";
    const std::string reply = wire::Encode(raised);
    // The unknown status is one past Refused, the highest defined. The long where is sent in full,
    // 513 bytes, so that its length is what gets it refused and not missing bytes.
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", WithByte(reply, 3, 0)},
        {"unknown status", WithByte(reply, 4, uint8_t(wire::Status::Refused) + 1)},
        {"where over the limit", With16(reply, 6, uint16_t(wire::kMaxWhere + 1)).substr(0, wire::kReplySize) +
                                     std::string(wire::kMaxWhere + 1, 'w')},
        {"more than announced", reply + "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeReply(c.bytes), wire::Parsed::Bad) << c.what;
}

TEST(Wire, TextsOverTheLimitAreNotSent)
{
    wire::Request request = FindBoth();
    // One unit over the limit is enough for the whole request to be given up; the empty string
    // tells the caller there is nothing to send.
    request.title = std::u16string(wire::kMaxText + 1, u't');
    EXPECT_EQ(wire::Encode(request), "");
    // A token too long is left out; the raise still goes.
    wire::Request raise = RaiseWithToken();
    // Dropping the token must also zero its length in the header. A length left at 257 would make
    // the decoder answer Bad instead of Complete.
    raise.activation = std::string(wire::kMaxActivation + 1, 't');
    wire::Request got;
    ASSERT_EQ(wire::Decode(wire::Encode(raise), got), wire::Parsed::Complete);
    EXPECT_EQ(got.activation, "");
}

} // namespace
