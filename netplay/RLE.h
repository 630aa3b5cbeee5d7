#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Kestrel {

// A byte-wise run-length codec for saved states: each run of one byte value as pairs
// (count, value), runs of more than 255 split into pairs of 255 and a last pair with the
// rest. No path of the program uses it; it is kept for experiments with state sizes.
class RLE {
public:
    static constexpr std::uint8_t MAXIMUM_RUN = 255;

    static std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> input);
    // Repeats each value count times; pairs with count 0 and a lone last byte are skipped.
    static std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> input);
};

} // namespace Kestrel
