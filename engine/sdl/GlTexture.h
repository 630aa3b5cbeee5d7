#pragma once

#include "engine/Texture.h"

#include <epoxy/gl.h>

namespace Oak {

// A texture in GL memory. B,G,R,A bytes are stored as RGBA with red and blue swapped by
// the texture's swizzle (which GLES 3 has too, unlike BGRA uploads); an opaque texture
// also reads its alpha as 1.
class GlTexture final : public Texture {
public:
    GlTexture(int width, int height, TextureFormat format, bool opaque);
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    ~GlTexture() override;

    void SetFilter(FilterMode filter) override;
    bool UploadRows(std::span<const std::uint8_t> texels, std::size_t stride) override;

    GLuint Handle() const { return m_handle; }

private:
    GLuint m_handle = 0;
};

} // namespace Oak
