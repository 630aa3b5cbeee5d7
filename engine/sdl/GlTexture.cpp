/*
 * Allocates a GL texture of fixed size and fills it from rows of texels in main memory. The
 * constructor sets up storage, swizzle and sampling; UploadRows later replaces the whole image.
 * Both of them, and SetFilter too, leave this texture bound to the active unit, so callers must
 * not count on an earlier binding.
 */
#include "engine/sdl/GlTexture.h"

namespace Oak {

namespace {

struct UploadFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

UploadFormat UploadFormatOf(TextureFormat format)
{
    return format == TextureFormat::BGRA32 ? UploadFormat{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}
                                           : UploadFormat{GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
}

} // namespace

GlTexture::GlTexture(int width, int height, TextureFormat format, bool opaque) : Texture(width, height, format, opaque)
{
    glGenTextures(1, &m_handle);
    glBindTexture(GL_TEXTURE_2D, m_handle);
    UploadFormat upload = UploadFormatOf(format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The null pointer reserves storage whose contents are undefined until the first upload.
    glTexImage2D(GL_TEXTURE_2D, 0, upload.internalFormat, width, height, 0, upload.format, upload.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (format == TextureFormat::BGRA32) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
    if (opaque) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // GL's default minifying filter samples mipmaps, which this texture does not have, so a filter
    // must be set from the start.
    SetFilter(FilterMode::Point);
}

GlTexture::~GlTexture()
{
    glDeleteTextures(1, &m_handle);
}

void GlTexture::SetFilter(FilterMode filter)
{
    Texture::SetFilter(filter);
    GLint mode = filter == FilterMode::Bilinear ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, m_handle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
}

bool GlTexture::UploadRows(std::span<const std::uint8_t> texels, std::size_t stride)
{
    std::size_t size = SizeWithStride(stride);
    // Short data is refused here because GL gets a bare pointer and cannot check its length.
    if (size == 0 || texels.size() < size) {
        return false;
    }
    UploadFormat upload = UploadFormatOf(Format());
    glBindTexture(GL_TEXTURE_2D, m_handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::size_t texel = BytesPerTexel(Format());
    // With four-byte texels a stride of 16 becomes a row length of 4, while 14 leaves a remainder
    // and takes the loop below.
    if (stride % texel == 0) {
        // GL reads the padded rows itself.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(stride / texel));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width(), Height(), upload.format, upload.type, texels.data());
        // Row length is context state; left set, it would skew later uploads of other widths.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return true;
    }
    // A stride of no whole number of texels: a row at a time.
    for (int y = 0; y < Height(); ++y) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, Width(), 1, upload.format, upload.type, texels.data() + stride * static_cast<std::size_t>(y));
    }
    return true;
}

} // namespace Oak
