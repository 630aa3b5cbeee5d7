#pragma once

#include <cstdint>
#include <span>

namespace Kestrel {

// The 32-bit checksum of a saved core state that the clients of a room compare and that
// replays record: MurmurHash3 (x86, 32-bit, seed 0), read little-endian, so that every
// platform gives the same value for the same bytes.
class StateHash {
public:
    static std::uint32_t Of(std::span<const std::uint8_t> bytes);
};

} // namespace Kestrel
