// libFuzzer target for the messages between copies, the one parser of bytes
// from another process: arbitrary bytes read as a request and as a reply.
// Neither read may crash; a message read whole must be just what encoding
// it again gives (the reply's zero byte aside); every shorter part of it
// must be waited on, not refused; what is refused stays refused however
// much more arrives; and nothing is waited on past the largest message, so
// that a peer can't make the answerer hold more.
//
// Built by fuzz/run (see fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "instance/wire.h"

namespace {

namespace wire = platform::wire;

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

template <typename Message>
wire::Parsed Decode(std::string_view bytes)
{
    Message message;
    return wire::Decode(bytes, message);
}

template <typename Message>
void CheckPrefixesAndGrowth(std::string_view bytes, wire::Parsed parsed, size_t largest)
{
    Check(parsed != wire::Parsed::NeedMore || bytes.size() < largest);
    if (parsed == wire::Parsed::Complete)
        for (size_t n = 0; n < bytes.size(); ++n)
            Check(Decode<Message>(bytes.substr(0, n)) == wire::Parsed::NeedMore);
    if (parsed == wire::Parsed::Bad) {
        std::string more(bytes);
        more += '\0';
        Check(Decode<Message>(more) == wire::Parsed::Bad);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);

    wire::Request request;
    wire::Parsed parsed = wire::Decode(bytes, request);
    CheckPrefixesAndGrowth<wire::Request>(bytes, parsed, wire::kMaxRequest);
    if (parsed == wire::Parsed::Complete) {
        Check(request.className.size() <= wire::kMaxText && request.title.size() <= wire::kMaxText);
        Check(request.activation.size() <= wire::kMaxActivation);
        Check(request.op == wire::Op::Raise || request.activation.empty());
        Check(wire::Encode(request) == bytes);
    }

    wire::Reply reply;
    parsed = wire::Decode(bytes, reply);
    CheckPrefixesAndGrowth<wire::Reply>(bytes, parsed, wire::kReplySize + wire::kMaxWhere);
    if (parsed == wire::Parsed::Complete) {
        Check(reply.where.size() <= wire::kMaxWhere);
        Check(reply.status <= wire::Status::Refused);
        std::string again = wire::Encode(reply);
        Check(again.size() == bytes.size());
        Check(again.substr(0, 5) == bytes.substr(0, 5) && again.substr(6) == bytes.substr(6));
    }
    return 0;
}
