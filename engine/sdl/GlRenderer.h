#pragma once

#include "engine/Renderer.h"
#include "engine/sdl/GlShader.h"
#include "engine/sdl/GlTexture.h"
#include "engine/sdl/GlyphCache.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace Oak {

// The renderer on OpenGL 3.3 (core profile), drawing each item as one textured quad
// with straight-alpha blending. Needs a current GL context for its whole life.
class GlRenderer final : public Renderer {
public:
    static constexpr const char* PLAIN_SHADER_SOURCE = "void main() { fragColor = texture(u_texture, v_uv) * u_color; }\n";

    explicit GlRenderer(std::filesystem::path fontFile);
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    ~GlRenderer() override;

    std::shared_ptr<Texture> CreateTexture(int width, int height, TextureFormat format, bool opaque) override;
    std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file) override;
    std::shared_ptr<Shader> CreateShader(const std::string& name, const std::string& fragmentSource) override;
    void Draw(const DrawItem& item) override;
    void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style) override;
    float MeasureText(std::string_view utf8, int size) override;
    bool CaptureNextFrame(const std::filesystem::path& file) override;

    // The backend's calls around each frame's drawing, on a drawable of this size.
    void BeginFrame(int width, int height);
    void EndFrame();

    // The GL errors raised since the last call (and clears them).
    int TakeErrorCount();

private:
    void DrawQuad(const DrawItem& item, const GlShader& shader, const GlTexture& texture);
    bool SaveCapture(const std::filesystem::path& file);

    GLuint m_vertexArray = 0;
    GLuint m_vertexBuffer = 0;
    std::shared_ptr<GlShader> m_plain;
    GlTexture m_white;
    GlyphCache m_glyphs;
    int m_width = 0;
    int m_height = 0;
    std::optional<std::filesystem::path> m_capture;
};

} // namespace Oak
