/*
 * Checks the two codecs for saved states on made-up data. LZF needs an output already sized to the
 * exact state length and answers false when the block does not fill it exactly; RLE builds its own
 * output and passes over pairs it cannot use. Both random sources have fixed seeds, so each run
 * sees the same bytes.
 */
#include "netplay/LZF.h"
#include "netplay/RLE.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using Kestrel::LZF;
using Kestrel::RLE;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Mostly zeros with a few busy stretches, as a saved state tends to be.
std::vector<std::uint8_t> StateLike(std::size_t size)
{
    std::vector<std::uint8_t> state(size);
    std::mt19937 random(7);
    // Each 1024 bytes start with 100 random ones and the other 924 stay zero. At 256 KiB that is
    // 25,600 random bytes, well below the 65,536 that the size check allows.
    for (std::size_t i = 0; i < size; i += 1024) {
        for (std::size_t j = i; j < std::min(size, i + 100); ++j) {
            state[j] = static_cast<std::uint8_t>(random());
        }
    }
    return state;
}

std::vector<std::uint8_t> Noise(std::size_t size)
{
    std::vector<std::uint8_t> noise(size);
    std::mt19937 random(11);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    return noise;
}

} // namespace

TEST(LzfCodec, AStateComesBackWholeFromARawBlock)
{
    // Noise hardly compresses and a single byte cannot, so data that does not shrink must come
    // back whole too.
    for (const std::vector<std::uint8_t>& state : {StateLike(256 * 1024), Noise(70'000), std::vector<std::uint8_t>(1, 9)}) {
        std::vector<std::uint8_t> block = LZF::Compress(state);
        ASSERT_FALSE(block.empty());
        std::vector<std::uint8_t> back(state.size());
        EXPECT_TRUE(LZF::Decompress(block, back));
        EXPECT_EQ(back, state);
    }
    EXPECT_LT(LZF::Compress(StateLike(256 * 1024)).size(), 256u * 1024 / 4) << "a state of mostly zeros shrinks";
}

TEST(LzfCodec, DataThatIsNotABlockOfExactlyTheExpectedSizeIsRefused)
{
    std::vector<std::uint8_t> state = StateLike(4096);
    std::vector<std::uint8_t> block = LZF::Compress(state);
    std::vector<std::uint8_t> smaller(state.size() - 1);
    std::vector<std::uint8_t> larger(state.size() + 1);
    EXPECT_FALSE(LZF::Decompress(block, smaller)) << "more bytes than the state holds";
    EXPECT_FALSE(LZF::Decompress(block, larger)) << "fewer bytes than the state holds";

    // Sized right for the state, so the refusals below are due to the blocks.
    std::vector<std::uint8_t> output(state.size());
    std::vector<std::uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2));
    EXPECT_FALSE(LZF::Decompress(cut, output));
    // A back reference before the start of the output.
    EXPECT_FALSE(LZF::Decompress(std::vector<std::uint8_t>{0xE0, 0xFF, 0xFF}, output));
    EXPECT_FALSE(LZF::Decompress({}, output));
    EXPECT_TRUE(LZF::Compress({}).empty());
}

TEST(RleCodec, RunsBecomeCountValuePairsOfAtMost255)
{
    std::vector<std::uint8_t> input;
    input.insert(input.end(), 600, 0x00);
    input.insert(input.end(), 255, 0x11);
    input.insert(input.end(), 254, 0x22);
    input.push_back(0x33);
    std::vector<std::uint8_t> encoded = RLE::Encode(input);
    // 600 zeros split into 255 + 255 + 90, while a run of exactly 255 fits one pair with no empty
    // pair after it.
    EXPECT_THAT(encoded, ElementsAre(255, 0x00, 255, 0x00, 90, 0x00, 255, 0x11, 254, 0x22, 1, 0x33));
    EXPECT_EQ(RLE::Decode(encoded), input);
    EXPECT_TRUE(RLE::Encode({}).empty());
}

TEST(RleCodec, DecodingSkipsCountZeroAndALoneLastByte)
{
    // Of the pairs only (3, 0x55) yields bytes; the final 2 has no value after it.
    EXPECT_THAT(RLE::Decode(std::vector<std::uint8_t>{0, 0x44, 3, 0x55, 0, 0x66, 2}), ElementsAre(0x55, 0x55, 0x55));
    std::vector<std::uint8_t> noise = Noise(3000);
    EXPECT_THAT(RLE::Decode(RLE::Encode(noise)), ElementsAreArray(noise));
}
