/*
 * Turns requests and replies into flat byte strings and back. Encode writes a fixed header whose
 * lengths announce the variable parts that follow it. Decode is meant for a growing buffer: it
 * answers NeedMore until the announced total is there, Bad once a field or the size can't belong
 * to a valid message, and Complete when the size matches exactly. Nothing is remembered between
 * calls, so each call must be given the message from its first byte. The caller's struct is
 * written on Complete alone.
 */
#include "wire.h"

#include <cstring>

#include "text/utf.h"

namespace platform::wire {

namespace {

// The caller names T, since it fixes the width on the wire: a size_t length passed to
// Put<uint16_t> goes out as two bytes.
template <typename T> void Put(std::string &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// memcpy because a field may lie at an address not aligned for T. There is no bounds check: the
// caller must know that at + sizeof(T) bytes have arrived.
template <typename T> T Get(std::string_view bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

void PutText(std::string &out, const std::u16string &text)
{
    out.append(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(char16_t));
}

// units counts UTF-16 units, not bytes, and must have been checked against the buffer's size
// first. Zero units give an empty text.
std::u16string GetText(std::string_view bytes, size_t at, size_t units)
{
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), bytes.data() + at, units * sizeof(char16_t));
    return text;
}

} // namespace

std::string Encode(const Request &request)
{
    // Both texts are measured even when their flags are off. The limit also keeps the lengths
    // within their 16-bit fields.
    if (request.className.size() > kMaxText || request.title.size() > kMaxText)
        return {};
    std::string out;
    Put<uint32_t>(out, kMagic);
    Put<uint8_t>(out, static_cast<uint8_t>(request.op));
    Put<uint8_t>(out, (request.hasClass ? kHasClass : 0) | (request.hasTitle ? kHasTitle : 0));
    Put<uint16_t>(out, request.hasClass ? request.className.size() : 0);
    Put<uint16_t>(out, request.hasTitle ? request.title.size() : 0);
    // Decides both the length field and the bytes at the end, so the two agree. A token in a Find
    // is left out, as the decoder would refuse it.
    bool activation = request.op == Op::Raise && request.activation.size() <= kMaxActivation;
    Put<uint16_t>(out, activation ? request.activation.size() : 0);
    Put<uint64_t>(out, request.handle);
    if (request.hasClass)
        PutText(out, request.className);
    if (request.hasTitle)
        PutText(out, request.title);
    if (activation)
        out += request.activation;
    return out;
}

std::string Encode(const Reply &reply)
{
    std::string out;
    Put<uint32_t>(out, kMagic);
    // Cut before the header is written, so that the length sent is that of the cut text.
    std::string_view where = Utf8Prefix(reply.where, kMaxWhere);
    Put<uint8_t>(out, static_cast<uint8_t>(reply.status));
    Put<uint8_t>(out, 0);
    Put<uint16_t>(out, static_cast<uint16_t>(where.size()));
    Put<uint64_t>(out, reply.handle);
    out.append(where);
    return out;
}

Parsed Decode(std::string_view bytes, Request &request)
{
    // Judge each field as soon as it has arrived, so garbage is dropped at
    // once instead of being waited on.
    if (bytes.size() >= 4 && Get<uint32_t>(bytes, 0) != kMagic)
        return Parsed::Bad;
    if (bytes.size() >= 5) {
        uint8_t op = Get<uint8_t>(bytes, 4);
        if (op != static_cast<uint8_t>(Op::Find) && op != static_cast<uint8_t>(Op::Raise))
            return Parsed::Bad;
    }
    if (bytes.size() >= 6 && (Get<uint8_t>(bytes, 5) & ~(kHasClass | kHasTitle)) != 0)
        return Parsed::Bad;
    if (bytes.size() < kHeaderSize)
        return Parsed::NeedMore;

    uint8_t flags = Get<uint8_t>(bytes, 5);
    size_t classUnits = Get<uint16_t>(bytes, 6);
    size_t titleUnits = Get<uint16_t>(bytes, 8);
    size_t activationBytes = Get<uint16_t>(bytes, 10);
    // Checked before the total is worked out, so no request is waited on for more than 20 + 1024 +
    // 256 = 1300 bytes.
    if (classUnits > kMaxText || titleUnits > kMaxText || activationBytes > kMaxActivation)
        return Parsed::Bad;
    // A length needs its flag, but a flag may come with length zero: that is a text given as
    // empty, distinct from one not given.
    if ((!(flags & kHasClass) && classUnits) || (!(flags & kHasTitle) && titleUnits))
        return Parsed::Bad;
    if (activationBytes && Get<uint8_t>(bytes, 4) != static_cast<uint8_t>(Op::Raise))
        return Parsed::Bad;
    size_t textEnd = kHeaderSize + (classUnits + titleUnits) * sizeof(char16_t);
    size_t total = textEnd + activationBytes;
    // With a 7-unit class, an 11-unit title and no token, total is 20 + 36 = 56: 55 bytes wait for
    // more, 57 are refused.
    if (bytes.size() > total)
        return Parsed::Bad;
    if (bytes.size() < total)
        return Parsed::NeedMore;

    // All checks have passed and all bytes are here, so the reads below stay within the buffer.
    request.op = static_cast<Op>(Get<uint8_t>(bytes, 4));
    request.hasClass = flags & kHasClass;
    request.hasTitle = flags & kHasTitle;
    request.handle = Get<uint64_t>(bytes, 12);
    request.className = GetText(bytes, kHeaderSize, classUnits);
    request.title = GetText(bytes, kHeaderSize + classUnits * sizeof(char16_t), titleUnits);
    request.activation.assign(bytes.substr(textEnd, activationBytes));
    return Parsed::Complete;
}

Parsed Decode(std::string_view bytes, Reply &reply)
{
    if (bytes.size() >= 4 && Get<uint32_t>(bytes, 0) != kMagic)
        return Parsed::Bad;
    // The statuses run from 0 without a gap, so an upper bound is enough, unlike op, where 0 is
    // not valid.
    if (bytes.size() >= 5 && Get<uint8_t>(bytes, 4) > static_cast<uint8_t>(Status::Refused))
        return Parsed::Bad;
    if (bytes.size() < kReplySize)
        return Parsed::NeedMore;
    size_t whereBytes = Get<uint16_t>(bytes, 6);
    if (whereBytes > kMaxWhere || bytes.size() > kReplySize + whereBytes)
        return Parsed::Bad;
    if (bytes.size() < kReplySize + whereBytes)
        return Parsed::NeedMore;
    reply.status = static_cast<Status>(Get<uint8_t>(bytes, 4));
    reply.handle = Get<uint64_t>(bytes, 8);
    reply.where.assign(bytes.substr(kReplySize, whereBytes));
    return Parsed::Complete;
}

} // namespace platform::wire
