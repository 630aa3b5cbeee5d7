/*
 * Reduces a byte span to 32 bits in one pass: whole four-byte blocks, then up to three left over,
 * then the length and a last mix. Changing a constant, a rotation or their order changes every
 * hash.
 */
#include "netplay/StateHash.h"

#include <bit>

namespace Kestrel {

namespace {

constexpr std::uint32_t C1 = 0xcc9e2d51;
constexpr std::uint32_t C2 = 0x1b873593;

std::uint32_t MixBlock(std::uint32_t block)
{
    block *= C1;
    block = std::rotl(block, 15);
    return block * C2;
}

std::uint32_t Finish(std::uint32_t hash)
{
    hash ^= hash >> 16;
    hash *= 0x85ebca6b;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35;
    return hash ^ (hash >> 16);
}

} // namespace

std::uint32_t StateHash::Of(std::span<const std::uint8_t> bytes)
{
    std::uint32_t hash = 0;
    std::size_t blocks = bytes.size() / 4;
    const std::uint8_t* at = bytes.data();
    for (std::size_t i = 0; i < blocks; ++i, at += 4) {
        // Built from single bytes, so neither alignment nor the machine's byte order matters.
        std::uint32_t block = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
        hash ^= MixBlock(block);
        hash = std::rotl(hash, 13);
        hash = hash * 5 + 0xe6546b64;
    }
    std::uint32_t tail = 0;
    switch (bytes.size() & 3) {
    case 3:
        tail ^= std::uint32_t(at[2]) << 16;
        [[fallthrough]];
    case 2:
        tail ^= std::uint32_t(at[1]) << 8;
        [[fallthrough]];
    case 1:
        tail ^= at[0];
        hash ^= MixBlock(tail);
        break;
    default:
        break;
    }
    // A lone zero byte mixes to 0, so only the length tells it from empty input.
    return Finish(hash ^ std::uint32_t(bytes.size()));
}

} // namespace Kestrel
