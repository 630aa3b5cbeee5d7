// Decodes any bytes by their first byte, as the client and the server do with every
// message they receive.
#include "net/AnyMessage.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>

using namespace Kestrel;

namespace {

// The bytes of `data` that `message` was decoded from: a message reads only what it needs.
std::span<const std::uint8_t> DecodedPart(const AnyMessage& message, std::span<const std::uint8_t> data)
{
    if (std::holds_alternative<RoomList>(message)) {
        return data;
    }
    return data.first(std::min(data.size(), std::size_t(std::visit([](const auto& m) { return m.GetDataSize(); }, message))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto message = DecodeMessage({data, size});
    if (message) {
        auto bytes = EncodeMessage(*message);
        KestrelFuzz::Require(bytes[0] == data[0], "a message keeps its identifier");
        KestrelFuzz::Require(DecodeMessage(bytes) == message, "a decoded message decodes back to itself after encoding");
        auto decoded = DecodedPart(*message, {data, size});
        bool same = std::visit(
            [&](auto& alternative) {
                return KestrelFuzz::MayHaveReplacedText(alternative)
                    || KestrelFuzz::IsEncodingOf(alternative, bytes, decoded);
            },
            *message);
        KestrelFuzz::Require(same, "a decoded message encodes back to the bytes it was decoded from");
    }
    return 0;
}
