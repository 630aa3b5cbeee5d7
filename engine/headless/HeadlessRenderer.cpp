/*
 * Stands in for a graphics device by recording: textures copy their texels into memory, and draw
 * calls append to lists that tests can read. BeginFrame empties those lists, so they show what was
 * drawn since its last call.
 */
#include "engine/headless/HeadlessRenderer.h"

#include "engine/OakUtils.h"

#include <algorithm>

namespace Oak {

namespace {

// Carries only the name; the fragment source is dropped, so no shader text fails here.
class NamedShader final : public Shader {
public:
    explicit NamedShader(std::string name) : Shader(std::move(name)) {}
};

} // namespace

HeadlessRenderer::MemoryTexture::MemoryTexture(int width, int height, TextureFormat format, bool opaque)
    : Texture(width, height, format, opaque), m_texels(SizeInBytes())
{
}

bool HeadlessRenderer::MemoryTexture::Upload(std::span<const std::uint8_t> texels)
{
    // A short span is refused before anything changes: the old texels and the upload count stay.
    // Surplus bytes in a longer span are ignored.
    if (texels.size() < m_texels.size()) {
        return false;
    }
    std::copy_n(texels.begin(), m_texels.size(), m_texels.begin());
    ++m_uploads;
    return true;
}

std::shared_ptr<Texture> HeadlessRenderer::CreateTexture(int width, int height, TextureFormat format, bool opaque)
{
    if (width <= 0 || height <= 0) {
        OakUtils::LogError("A texture of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be made");
        return nullptr;
    }
    return std::make_shared<MemoryTexture>(width, height, format, opaque);
}

std::shared_ptr<Texture> HeadlessRenderer::LoadPicture(const std::filesystem::path&)
{
    // Nothing is shown without a window, so pictures are not decoded.
    return nullptr;
}

std::shared_ptr<Shader> HeadlessRenderer::CreateShader(const std::string& name, const std::string&)
{
    return std::make_shared<NamedShader>(name);
}

void HeadlessRenderer::DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style)
{
    m_texts.push_back({std::string(utf8), rect, style});
}

// Counts bytes, not characters: a two-byte é at size 20 measures 2 * 20 * 0.5 = 20.
float HeadlessRenderer::MeasureText(std::string_view utf8, int size)
{
    // A fixed advance of half the size per byte: enough for layout without a font.
    return static_cast<float>(utf8.size()) * static_cast<float>(size) * 0.5f;
}

void HeadlessRenderer::BeginFrame()
{
    m_items.clear();
    m_texts.clear();
}

} // namespace Oak
