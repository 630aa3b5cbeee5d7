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
    bool Upload(std::span<const std::uint8_t> texels) { return UploadRows(texels, RowBytes()); }
    // The same from rows that start `stride` bytes apart (at least a row's bytes), the
    // last one without padding after it: copied once, straight from where they lie.
    virtual bool UploadRows(std::span<const std::uint8_t> texels, std::size_t stride) = 0;

    std::size_t RowBytes() const { return static_cast<std::size_t>(m_width) * BytesPerTexel(m_format); }
    std::size_t SizeInBytes() const { return RowBytes() * static_cast<std::size_t>(m_height); }
    // What rows `stride` bytes apart take, or 0 when the stride is shorter than a row.
    std::size_t SizeWithStride(std::size_t stride) const
    {
        return stride < RowBytes() || m_height <= 0 ? 0 : stride * static_cast<std::size_t>(m_height - 1) + RowBytes();
    }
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
