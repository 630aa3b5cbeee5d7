#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Kestrel {

// The codec of saved states that leave or reach the client: raw LZF blocks (liblzf)
// without any header; the receiver knows the size the block decompresses to.
class LZF {
public:
    // One raw block; empty for empty input.
    static std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> input);
    // Fills `output` from a block that decompresses to exactly output.size() bytes;
    // false for any other data, which may leave `output` partly written.
    static bool Decompress(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);
};

} // namespace Kestrel
