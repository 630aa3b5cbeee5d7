/*
 * Turns bytes into count and value pairs and back; data without repeats doubles in size.
 */
#include "netplay/RLE.h"


namespace Kestrel {

std::vector<std::uint8_t> RLE::Encode(std::span<const std::uint8_t> input)
{
    std::vector<std::uint8_t> output;
    std::size_t start = 0;
    while (start < input.size()) {
        std::uint8_t value = input[start];
        std::size_t end = start;
        // The limit keeps the count within one byte: 300 equal bytes become a pair of 255 and, on
        // the next round, one of 45.
        while (end < input.size() && input[end] == value && end - start < MAXIMUM_RUN) {
            ++end;
        }
        output.push_back(static_cast<std::uint8_t>(end - start));
        output.push_back(value);
        start = end;
    }
    return output;
}

std::vector<std::uint8_t> RLE::Decode(std::span<const std::uint8_t> input)
{
    std::vector<std::uint8_t> output;
    for (std::size_t pair = 0; pair + 1 < input.size(); pair += 2) {
        output.insert(output.end(), input[pair], input[pair + 1]);
    }
    return output;
}

} // namespace Kestrel
