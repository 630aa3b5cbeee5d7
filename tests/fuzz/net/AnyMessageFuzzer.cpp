// Decodes any bytes by their first byte, as the client and the server do with every
// message they receive.
#include "net/AnyMessage.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace Kestrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto message = DecodeMessage({data, size});
    if (message) {
        auto bytes = EncodeMessage(*message);
        KestrelFuzz::Require(bytes[0] == data[0], "a message keeps its identifier");
        KestrelFuzz::Require(DecodeMessage(bytes) == message, "a decoded message decodes back to itself after encoding");
    }
    return 0;
}
