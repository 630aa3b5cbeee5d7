// Reads any bytes front to back with a pooled packer. The first byte picks how many
// reads to make, the next ones which reads and where the data starts and how long it
// is; the rest is the buffer.
#include "net/BitPacker.h"
#include "tests/fuzz/FuzzCheck.h"

#include <span>

using namespace Kestrel;

namespace {

constexpr std::size_t HEADER = 4;

bool Read(BitPacker& packer, std::uint8_t which)
{
    switch (which % 8) {
    case 0: return packer.GetByte().has_value();
    case 1: return packer.GetInt().has_value();
    case 2: return packer.GetLong().has_value();
    case 3: return packer.GetString().has_value();
    case 4: return packer.GetByteArray().has_value();
    case 5: return packer.GetIntArray().has_value();
    case 6: return packer.GetLongArray().has_value();
    default: return packer.GetStringArray().has_value();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HEADER) {
        return 0;
    }
    std::size_t reads = std::min<std::size_t>(data[0] % 16, size - HEADER);
    int offset = std::int8_t(data[1]);
    int length = std::int16_t(data[2] | data[3] << 8);
    std::span<const std::uint8_t> buffer(data + HEADER + reads, size - HEADER - reads);

    auto packer = BitPacker::GetSharedInstance();
    packer->TargetByteBuffer(buffer, offset, length);
    for (std::size_t i = 0; i < reads; ++i) {
        int before = packer->Position();
        bool read = Read(*packer, data[HEADER + i]);
        int after = packer->Position();
        KestrelFuzz::Require(read ? after > before && std::size_t(after) <= buffer.size() : after == before,
            "a read advances inside the buffer, a failed one does not move");
    }
    return 0;
}
