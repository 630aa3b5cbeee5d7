/*
 * Keeps the textures, items and texts that drawing code hands over, and counts the draw calls they
 * would take. Draw and DrawText both pass through Batch, which tracks the textures of the open
 * batch, and they count whether or not recording is on. BeginFrame empties the frame's records and
 * EndFrame stores its count, so the records can be read until the next BeginFrame.
 */
#include "engine/headless/HeadlessRenderer.h"

#include "engine/OakUtils.h"
#include "engine/Utf8.h"

#include <algorithm>
#include <cmath>

namespace Oak {

namespace {

class NamedShader final : public Shader {
public:
    explicit NamedShader(std::string name) : Shader(std::move(name)) {}
};

} // namespace

HeadlessRenderer::MemoryTexture::MemoryTexture(int width, int height, TextureFormat format, bool opaque, bool keepTexels)
    : Texture(width, height, format, opaque), m_texels(keepTexels ? SizeInBytes() : 0)
{
}

bool HeadlessRenderer::MemoryTexture::UploadRows(std::span<const std::uint8_t> texels, std::size_t stride)
{
    std::size_t size = SizeWithStride(stride);
    // A refused upload leaves both the texels and the upload count as they were.
    if (size == 0 || texels.size() < size) {
        return false;
    }
    // Without kept texels the upload still counts. Rows are stored packed: with a stride of 16 and
    // rows of 12 bytes, row 2 is read at 32 and written at 24.
    if (!m_texels.empty()) {
        std::size_t row = RowBytes();
        for (std::size_t y = 0; y < static_cast<std::size_t>(Height()); ++y) {
            std::copy_n(texels.begin() + static_cast<std::ptrdiff_t>(y * stride), row, m_texels.begin() + static_cast<std::ptrdiff_t>(y * row));
        }
    }
    ++m_uploads;
    return true;
}

std::shared_ptr<Texture> HeadlessRenderer::CreateTexture(int width, int height, TextureFormat format, bool opaque)
{
    if (width <= 0 || height <= 0) {
        OakUtils::LogError("A texture of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be made");
        return nullptr;
    }
    return std::make_shared<MemoryTexture>(width, height, format, opaque, m_recording);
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

void HeadlessRenderer::Draw(const DrawItem& item)
{
    bool ownShader = item.material && item.material->GetShader();
    Batch(item.texture, ownShader);
    if (m_recording) {
        m_items.push_back(item);
        m_itemClips.push_back(m_clip);
    }
}

void HeadlessRenderer::DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style, const Affine& transform)
{
    // The glyph atlas, which this renderer stands for.
    Batch(this, false);
    if (!m_recording) {
        return;
    }
    TextStyle shown = style;
    // Text of size 20 under a scale of 1.5 is recorded as size 30; a tiny scale still gives 1.
    shown.size = std::max(1, static_cast<int>(std::lround(static_cast<float>(style.size) * transform.Scale())));
    m_texts.push_back({std::string(utf8), transform.Bounds(rect), shown, m_clip});
}

float HeadlessRenderer::MeasureText(std::string_view utf8, int size, bool)
{
    return static_cast<float>(Utf8::Count(utf8)) * static_cast<float>(size) * 0.5f;
}

void HeadlessRenderer::SetClip(const std::optional<Rect>& screenRect)
{
    if (screenRect == m_clip) {
        return;
    }
    // The open batch was gathered under the old clip, so it is counted before the clip changes.
    if (!m_batchTextures.empty()) {
        ++m_drawCalls;
        m_batchTextures.clear();
    }
    m_clip = screenRect;
}

void HeadlessRenderer::Batch(const void* texture, bool ownShader)
{
    constexpr std::size_t TEXTURES_PER_BATCH = 8;
    if (ownShader) {
        // An open batch ends first and costs its own call, hence two.
        m_drawCalls += m_batchTextures.empty() ? 1 : 2;
        m_batchTextures.clear();
        return;
    }
    if (std::find(m_batchTextures.begin(), m_batchTextures.end(), texture) != m_batchTextures.end()) {
        return;
    }
    // A ninth different texture closes the batch and starts the next one.
    if (m_batchTextures.size() == TEXTURES_PER_BATCH) {
        ++m_drawCalls;
        m_batchTextures.clear();
    }
    m_batchTextures.push_back(texture);
}

void HeadlessRenderer::BeginFrame()
{
    m_items.clear();
    m_itemClips.clear();
    m_texts.clear();
    m_clip.reset();
    m_batchTextures.clear();
    m_drawCalls = 0;
}

void HeadlessRenderer::EndFrame()
{
    // DrawCalls adds the batch still open, which m_drawCalls does not hold yet.
    m_lastFrameDrawCalls = DrawCalls();
}

} // namespace Oak
