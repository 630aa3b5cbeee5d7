#pragma once

#include "engine/Renderer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Oak {

// A renderer that draws nothing but keeps what it is given: textures hold their texels
// in memory and each frame's draw items are recorded with the clip they were drawn in,
// so code that draws can run and be checked without a window. It counts draw calls as
// the window's renderer batches them (items of up to eight textures with the plain
// shader in one call; text in the glyph atlas; a shader of its own, or a new clip, ends
// a batch).
class HeadlessRenderer final : public Renderer {
public:
    // A texture whose texels stay readable, unless it was made while recording was off.
    class MemoryTexture final : public Texture {
    public:
        MemoryTexture(int width, int height, TextureFormat format, bool opaque, bool keepTexels = true);
        bool UploadRows(std::span<const std::uint8_t> texels, std::size_t stride) override;
        const std::vector<std::uint8_t>& Texels() const { return m_texels; }
        int UploadCount() const { return m_uploads; }

    private:
        std::vector<std::uint8_t> m_texels;
        int m_uploads = 0;
    };

    // Text as drawn: its upright rectangle on the screen and its style at the size shown.
    struct DrawnText {
        std::string text;
        Rect rect;
        TextStyle style;
        std::optional<Rect> clip;
    };


    std::shared_ptr<Texture> CreateTexture(int width, int height, TextureFormat format, bool opaque) override;
    std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file) override;
    std::shared_ptr<Shader> CreateShader(const std::string& name, const std::string& fragmentSource) override;
    void Draw(const DrawItem& item) override;
    using Renderer::DrawText;
    void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style, const Affine& transform) override;
    // A fixed advance of half the size per character: enough for layout without a font.
    float MeasureText(std::string_view utf8, int size, bool bold = false) override;
    float LineHeight(int size, bool = false) override { return static_cast<float>(size) * 1.2f; }
    void SetClip(const std::optional<Rect>& screenRect) override;
    bool CaptureNextFrame(const std::filesystem::path&) override { return false; }
    int DrawCallsLastFrame() const override { return m_lastFrameDrawCalls; }
    // So far in this frame.
    int DrawCalls() const { return m_drawCalls + (m_batchTextures.empty() ? 0 : 1); }

    // Called by the backend before and after each frame's drawing.
    void BeginFrame();
    void EndFrame();
    const std::vector<DrawItem>& Items() const { return m_items; }
    // The clip of each item, in the same order.
    const std::vector<std::optional<Rect>>& ItemClips() const { return m_itemClips; }
    const std::vector<DrawnText>& Texts() const { return m_texts; }
    // Whether recording keeps the items and texts, and textures made from now on their
    // texels (a benchmark or a run without a screen counts only).
    void SetRecording(bool recording) { m_recording = recording; }

private:
    void Batch(const void* texture, bool ownShader);

    std::vector<DrawItem> m_items;
    std::vector<std::optional<Rect>> m_itemClips;
    std::vector<DrawnText> m_texts;
    std::optional<Rect> m_clip;
    std::vector<const void*> m_batchTextures;
    int m_drawCalls = 0;
    int m_lastFrameDrawCalls = 0;
    bool m_recording = true;
};

} // namespace Oak
