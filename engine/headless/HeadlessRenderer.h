#pragma once

#include "engine/Renderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Oak {

// A renderer that draws nothing but keeps what it is given: textures hold their texels
// in memory and each frame's draw items are recorded, so code that draws can run and be
// checked without a window.
class HeadlessRenderer final : public Renderer {
public:
    // A texture whose texels stay readable.
    class MemoryTexture final : public Texture {
    public:
        MemoryTexture(int width, int height, TextureFormat format, bool opaque);
        bool Upload(std::span<const std::uint8_t> texels) override;
        const std::vector<std::uint8_t>& Texels() const { return m_texels; }
        int UploadCount() const { return m_uploads; }

    private:
        std::vector<std::uint8_t> m_texels;
        int m_uploads = 0;
    };

    struct DrawnText {
        std::string text;
        Rect rect;
        TextStyle style;
    };

    std::shared_ptr<Texture> CreateTexture(int width, int height, TextureFormat format, bool opaque) override;
    std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file) override;
    std::shared_ptr<Shader> CreateShader(const std::string& name, const std::string& fragmentSource) override;
    void Draw(const DrawItem& item) override { m_items.push_back(item); }
    void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style) override;
    float MeasureText(std::string_view utf8, int size) override;
    bool CaptureNextFrame(const std::filesystem::path&) override { return false; }

    // Called by the backend before each frame's drawing.
    void BeginFrame();
    const std::vector<DrawItem>& Items() const { return m_items; }
    const std::vector<DrawnText>& Texts() const { return m_texts; }

private:
    std::vector<DrawItem> m_items;
    std::vector<DrawnText> m_texts;
};

} // namespace Oak
