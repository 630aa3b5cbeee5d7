#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Oak {

// Texel layouts a texture can be loaded from: four bytes B, G, R, A per texel, or one
// little-endian 16-bit R5 G6 B5 value per texel.
enum class TextureFormat { BGRA32, RGB565 };

enum class FilterMode { Point, Bilinear };

// An image the renderer can draw, loaded from raw texel bytes, rows from the top, tightly
// packed. No mipmaps; edges clamp.
class Texture {
public:
    virtual ~Texture() = default;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    TextureFormat Format() const { return m_format; }
    // Whether alpha is ignored when drawing (the filler byte of a core's XRGB pixels).
    bool IsOpaque() const { return m_opaque; }

    FilterMode Filter() const { return m_filter; }
    virtual void SetFilter(FilterMode filter) { m_filter = filter; }

    // Replaces every texel; `texels` must hold at least SizeInBytes() bytes, and any
    // shorter span is refused (false).
    virtual bool Upload(std::span<const std::uint8_t> texels) = 0;

    std::size_t SizeInBytes() const { return static_cast<std::size_t>(m_width) * m_height * BytesPerTexel(m_format); }
    static std::size_t BytesPerTexel(TextureFormat format) { return format == TextureFormat::BGRA32 ? 4 : 2; }

protected:
    Texture(int width, int height, TextureFormat format, bool opaque) : m_width(width), m_height(height), m_format(format), m_opaque(opaque) {}

private:
    int m_width;
    int m_height;
    TextureFormat m_format;
    bool m_opaque;
    FilterMode m_filter = FilterMode::Point;
};

} // namespace Oak
