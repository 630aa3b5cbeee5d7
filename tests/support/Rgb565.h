#pragma once

#include <cmath>
#include <cstdint>

namespace KestrelTest {

// Whether `got` is an 8-bit channel GL may show for a 5- or 6-bit one: rounding value *
// 255 / largest, or repeating the top bits below (Mesa repeats). Both are exact and differ
// by at most one.
inline bool Widened(std::uint8_t got, int value, int bits)
{
    auto rounded = static_cast<std::uint8_t>(std::lround(value * 255.0 / ((1 << bits) - 1)));
    auto repeated = static_cast<std::uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
    return got == rounded || got == repeated;
}

// The same for a whole R5 G6 B5 texel shown as R, G, B bytes.
inline bool ShowsRgb565(const std::uint8_t* shown, int texel)
{
    return Widened(shown[0], texel >> 11, 5) && Widened(shown[1], (texel >> 5) & 63, 6) && Widened(shown[2], texel & 31, 5);
}

} // namespace KestrelTest
