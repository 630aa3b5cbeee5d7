// Any bytes as a packet that a ping socket received. The first bytes pick the request
// and how the socket frames packets; the rest is the packet. A reply built for the
// request must be recognised, and nothing else may read past the packet.
#include "engine/IcmpEcho.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstring>
#include <vector>

using Oak::IcmpEcho;

namespace {

constexpr std::size_t HEADER = 14;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HEADER) {
        return 0;
    }
    IcmpEcho::Request request;
    request.ipv6 = data[0] & 1;
    request.identifier = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    request.sequence = static_cast<std::uint16_t>(data[3] | data[4] << 8);
    std::memcpy(&request.token, data + 5, sizeof request.token);
    IcmpEcho::Framing framing{(data[13] & 1) != 0, (data[13] & 2) != 0};
    std::vector<std::uint8_t> packet(data + HEADER, data + size);
    IcmpEcho::IsReply(packet, request, framing);

    std::vector<std::uint8_t> reply = IcmpEcho::Encode(request);
    reply[0] = request.ipv6 ? 129 : 0;
    KestrelFuzz::Require(IcmpEcho::IsReply(reply, request, {false, true}), "the reply to a request is recognised");
    KestrelFuzz::Require(!IcmpEcho::IsReply(IcmpEcho::Encode(request), request, {false, true}), "a request is no reply");
    return 0;
}
