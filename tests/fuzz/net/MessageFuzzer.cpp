// Decodes any bytes as the one message type KESTREL_FUZZ_MESSAGE names, the way a
// receiver that has read byte 0 does.
#include "net/AnyMessage.h"
#include "tests/fuzz/FuzzCheck.h"

using Message = Kestrel::KESTREL_FUZZ_MESSAGE;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Message message;
    auto end = message.Decode({data, size});
    if (end) {
        KestrelFuzz::Require(*end > 0 && std::size_t(*end) <= size, "decoding ends inside the bytes");
        KestrelFuzz::RequireStable(message, {data, std::size_t(*end)});
    }
    return 0;
}
