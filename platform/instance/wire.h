// The messages between copies on the per-user socket.  One request per
// connection, one reply, then the answerer closes.  Integers are in the
// machine's own byte order (both ends run on the same machine); text is
// UTF-16 with its length in units.
//
//   request  magic u32 | op u8 | flags u8 | class length u16 |
//            title length u16 | activation length u16 | handle u64 |
//            class | title | activation
//   reply    magic u32 | status u8 | zero u8 | where length u16 | handle u64 |
//            where
//
// activation (Raise only) is the asker's token for bringing a window to the
// front (a launcher's XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID), bytes, at
// most kMaxActivation; a request of an older copy has zero there, none.
// where (Raised only) tells the asker's user where the raised window is
// shown: bytes as the answerer would print them, at most kMaxWhere.  A
// reply of an older copy has zero there, which reads as nothing said.
#ifndef CELLORA_INSTANCE_WIRE_H
#define CELLORA_INSTANCE_WIRE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::wire {

inline constexpr uint32_t kMagic = 0x31524c43;  // "CLR1"
inline constexpr size_t kMaxText = 256;          // UTF-16 units, class or title
inline constexpr size_t kHeaderSize = 20;
inline constexpr size_t kMaxActivation = 256;
inline constexpr size_t kMaxRequest = kHeaderSize + 2 * 2 * kMaxText + kMaxActivation;
inline constexpr size_t kReplySize = 16;  // without where
inline constexpr size_t kMaxWhere = 512;

enum class Op : uint8_t { Find = 1, Raise = 2 };
enum class Status : uint8_t { None = 0, Found = 1, Pending = 2, Raised = 3, Refused = 4 };

inline constexpr uint8_t kHasClass = 1;
inline constexpr uint8_t kHasTitle = 2;

struct Request {
    Op op = Op::Find;
    bool hasClass = false;
    bool hasTitle = false;
    std::u16string className;
    std::u16string title;
    uint64_t handle = 0;   // Raise: the answerer's own handle value
    std::string activation; // Raise: the asker's activation token (may be empty)
};

struct Reply {
    Status status = Status::None;
    uint64_t handle = 0;   // Found: the answerer's own handle value
    std::string where;     // Raised: where the window is shown (may be empty)
};

// Empty when a text is longer than kMaxText; an activation token longer than
// kMaxActivation is left out.
std::string Encode(const Request &request);
// where is cut to at most kMaxWhere bytes, never inside a character.
std::string Encode(const Reply &reply);

enum class Parsed { Complete, NeedMore, Bad };
// Bad for a wrong magic, op or flags, a length over kMaxText, a token over
// kMaxActivation or in a Find, or more bytes than the request announces.
Parsed Decode(std::string_view bytes, Request &request);
// Bad for a wrong magic or status, a where over kMaxWhere, or more bytes
// than the reply announces.
Parsed Decode(std::string_view bytes, Reply &reply);

} // namespace platform::wire

#endif
