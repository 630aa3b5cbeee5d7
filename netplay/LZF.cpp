/*
 * Wraps liblzf's block functions: compression allocates for the worst case and trims to the bytes
 * written, while decompression fills a buffer the caller has already sized.
 */
#include "netplay/LZF.h"

#include <lzf.h>

#include <limits>
#include <stdexcept>

namespace Kestrel {

namespace {

// Sizes are cast to liblzf's unsigned int; half its range leaves room for the growth WorstCaseSize
// adds.
constexpr std::size_t MAXIMUM_BLOCK = std::numeric_limits<unsigned int>::max() / 2;

// LZF grows data it cannot compress by one control byte per 32 literals at most.
std::size_t WorstCaseSize(std::size_t inputSize)
{
    // For 3200 bytes this gives 3200 + 100 + 16 = 3316.
    return inputSize + inputSize / 32 + 16;
}

} // namespace

std::vector<std::uint8_t> LZF::Compress(std::span<const std::uint8_t> input)
{
    if (input.empty()) {
        return {};
    }
    if (input.size() > MAXIMUM_BLOCK) {
        throw std::length_error("A block of this size cannot be compressed with LZF");
    }
    std::vector<std::uint8_t> output(WorstCaseSize(input.size()));
    unsigned int written = lzf_compress(input.data(), static_cast<unsigned int>(input.size()), output.data(),
                                        static_cast<unsigned int>(output.size()));
    if (written == 0) {
        throw std::runtime_error("LZF compression failed");
    }
    output.resize(written);
    return output;
}

bool LZF::Decompress(std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
{
    // An empty block matches only an empty output, and liblzf is not called for it.
    if (input.empty() || output.empty() || input.size() > MAXIMUM_BLOCK || output.size() > MAXIMUM_BLOCK) {
        return input.empty() && output.empty();
    }
    unsigned int written = lzf_decompress(input.data(), static_cast<unsigned int>(input.size()), output.data(),
                                          static_cast<unsigned int>(output.size()));
    // liblzf returns 0 on an error, so this also rejects corrupt blocks and ones too long for the
    // output.
    return written == output.size();
}

} // namespace Kestrel
