#pragma once

#include "engine/Renderer.h"
#include "engine/sdl/GlShader.h"
#include "engine/sdl/GlTexture.h"
#include "engine/sdl/GlyphCache.h"

#include <epoxy/gl.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Oak {

// The renderer on OpenGL 3.3 (core profile), with straight-alpha blending. Quads drawn
// with the plain shader are gathered into batches of up to BATCH_TEXTURES textures and
// sent in one draw call from one vertex buffer that lives as long as the renderer; a
// material's own shader, a clip change or a full batch sends what is gathered. Needs a
// current GL context for its whole life.
class GlRenderer final : public Renderer {
public:
    static constexpr int BATCH_TEXTURES = 8;
    static constexpr int BATCH_QUADS = 8192;

    explicit GlRenderer(std::filesystem::path fontFile, std::filesystem::path boldFontFile = {});
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    ~GlRenderer() override;

    std::shared_ptr<Texture> CreateTexture(int width, int height, TextureFormat format, bool opaque) override;
    std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file) override;
    std::shared_ptr<Shader> CreateShader(const std::string& name, const std::string& fragmentSource) override;
    void Draw(const DrawItem& item) override;
    using Renderer::DrawText;
    void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style, const Affine& transform) override;
    float MeasureText(std::string_view utf8, int size, bool bold = false) override;
    float LineHeight(int size, bool bold = false) override;
    void SetClip(const std::optional<Rect>& screenRect) override;
    bool CaptureNextFrame(const std::filesystem::path& file) override;
    int DrawCallsLastFrame() const override { return m_lastFrameDrawCalls; }

    // The backend's calls around each frame's drawing, on a drawable of this size.
    void BeginFrame(int width, int height);
    void EndFrame();

    // The GL errors raised since the last call (and clears them).
    int TakeErrorCount();

private:
    // Floats per vertex: position, texture coordinate, place across the rectangle, colour,
    // texture slot.
    static constexpr int FLOATS_PER_VERTEX = 11;

    void AddQuad(const Vector2 (&corners)[4], const Rect& uv, Color color, const GlTexture& texture);
    void DrawAlone(const DrawItem& item, const GlShader& shader, const GlTexture& texture);
    int SlotOf(const GlTexture& texture);
    void Flush();
    void WriteVertices(const Vector2 (&corners)[4], const Rect& uv, Color color, float slot);
    void DrawGlyphs(std::string_view utf8, const Rect& rect, const TextStyle& style, const Affine& transform);
    bool SaveCapture(const std::filesystem::path& file);

    GLuint m_vertexArray = 0;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    std::shared_ptr<GlShader> m_batchShader;
    GlTexture m_white;
    GlyphCache m_glyphs;
    // The batch being gathered.
    std::vector<float> m_vertices;
    std::array<const GlTexture*, BATCH_TEXTURES> m_slots{};
    int m_slotCount = 0;
    std::optional<Rect> m_clip;
    int m_drawCalls = 0;
    int m_lastFrameDrawCalls = 0;
    int m_width = 0;
    int m_height = 0;
    std::optional<std::filesystem::path> m_capture;
};

} // namespace Oak
