/*
 * Turns draw items and text into textured quads, sent one by one through a single small vertex
 * buffer. Draw picks the shader and texture, DrawText lays out glyphs from the atlas, and both end
 * in DrawQuad, which turns the corners and maps them to clip space. BeginFrame must come first, as
 * it sets the size that the mapping divides by; EndFrame then writes a screenshot if one was
 * requested. Everything here needs the GL context to be current.
 */
#include "engine/sdl/GlRenderer.h"

#include "engine/OakUtils.h"
#include "engine/Utf8.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace Oak {

namespace {

// Position, texture coordinate and place across the rectangle, per vertex.
constexpr int FLOATS_PER_VERTEX = 6;
// Bound for items without a texture: the plain shader multiplies texel by colour, and white leaves
// the item's colour as it is.
constexpr std::uint8_t WHITE_TEXEL[4] = {255, 255, 255, 255};

} // namespace

GlRenderer::GlRenderer(std::filesystem::path fontFile)
    : m_white(1, 1, TextureFormat::BGRA32, false), m_glyphs(std::move(fontFile))
{
    m_plain = GlShader::Create("plain", PLAIN_SHADER_SOURCE);
    // Checked before the vertex array and buffer are made: a throwing constructor gets no
    // destructor call, so they would not be deleted.
    if (!m_plain) {
        throw std::runtime_error("The renderer's own shader does not compile on this GL");
    }
    m_white.Upload(WHITE_TEXEL);
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // Room for one quad: 4 vertices of 6 floats, 96 bytes. Each draw overwrites it.
    glBufferData(GL_ARRAY_BUFFER, 4 * FLOATS_PER_VERTEX * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    // Three pairs of floats at byte offsets 0, 8 and 16 of a 24-byte vertex. Their numbers match
    // the attribute places that GlShader::Create binds.
    for (GLuint attribute = 0; attribute < 3; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, 2, GL_FLOAT, GL_FALSE, FLOATS_PER_VERTEX * sizeof(float),
                              reinterpret_cast<const void*>(attribute * 2 * sizeof(float)));
    }
}

GlRenderer::~GlRenderer()
{
    glDeleteBuffers(1, &m_vertexBuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
}

std::shared_ptr<Texture> GlRenderer::CreateTexture(int width, int height, TextureFormat format, bool opaque)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The upper limit is the driver's own, so a size accepted on one machine can be refused on
    // another.
    if (width <= 0 || height <= 0 || width > largest || height > largest) {
        OakUtils::LogError("A texture of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be made");
        return nullptr;
    }
    return std::make_shared<GlTexture>(width, height, format, opaque);
}

std::shared_ptr<Texture> GlRenderer::LoadPicture(const std::filesystem::path& file)
{
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) {
        OakUtils::LogError("Picture " + file.string() + " cannot be read: " + IMG_GetError());
        return nullptr;
    }
    // On a little-endian machine this packed format lies in memory as blue, green, red, alpha, the
    // byte order of BGRA32.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) {
        return nullptr;
    }
    std::shared_ptr<Texture> texture = CreateTexture(surface->w, surface->h, TextureFormat::BGRA32, false);
    if (texture) {
        std::vector<std::uint8_t> texels(texture->SizeInBytes());
        const std::size_t row = static_cast<std::size_t>(surface->w) * 4;
        // SDL may pad its rows, while the texture wants them tight. With a width of 3 and a pitch
        // of 16, row 2 is read at byte 32 and written at byte 24.
        for (int y = 0; y < surface->h; ++y) {
            const auto* source = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
            std::copy_n(source, row, texels.begin() + static_cast<std::ptrdiff_t>(y * row));
        }
        texture->Upload(texels);
    }
    // Reached with or without a texture, so the surface is freed when CreateTexture refuses the
    // size too.
    SDL_FreeSurface(surface);
    return texture;
}

std::shared_ptr<Shader> GlRenderer::CreateShader(const std::string& name, const std::string& fragmentSource)
{
    return GlShader::Create(name, fragmentSource);
}

void GlRenderer::Draw(const DrawItem& item)
{
    const GlShader* shader = m_plain.get();
    if (item.material && item.material->GetShader()) {
        // The casts here and below are unchecked: shaders and textures must be the GL kinds that
        // this renderer creates.
        shader = static_cast<const GlShader*>(item.material->GetShader().get());
    }
    const GlTexture* texture = item.texture ? static_cast<const GlTexture*>(item.texture) : &m_white;
    DrawQuad(item, *shader, *texture);
}

void GlRenderer::DrawQuad(const DrawItem& item, const GlShader& shader, const GlTexture& texture)
{
    // Before the first BeginFrame, or on a drawable with no area, the draw is dropped, which also
    // avoids dividing by zero below.
    if (m_width <= 0 || m_height <= 0) {
        return;
    }
    const float radians = item.rotation * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const Rect& r = item.rect;
    // Strip order: bottom left, bottom right, top left, top right; v runs from the top.
    const std::array<Vector2, 4> corners{{{r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}}};
    const std::array<Vector2, 4> local{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    std::array<float, 4 * FLOATS_PER_VERTEX> vertices{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Rotation is about the pivot and counterclockwise, as y points up: at 90 degrees an
        // offset of (1, 0) becomes (0, 1).
        Vector2 offset = corners[i] - item.pivot;
        Vector2 turned{item.pivot.x + offset.x * cosine - offset.y * sine, item.pivot.y + offset.x * sine + offset.y * cosine};
        float* vertex = &vertices[i * FLOATS_PER_VERTEX];
        // Pixels become clip space from -1 to 1: on a drawable 800 wide, x = 200 gives 200 / 800 *
        // 2 - 1 = -0.5.
        vertex[0] = turned.x / static_cast<float>(m_width) * 2.0f - 1.0f;
        vertex[1] = turned.y / static_cast<float>(m_height) * 2.0f - 1.0f;
        vertex[2] = item.uv.x + local[i].x * item.uv.width;
        // Flipped, because texture rows start at the top: the bottom corners get uv.y + uv.height
        // and the top ones uv.y.
        vertex[3] = item.uv.y + (1.0f - local[i].y) * item.uv.height;
        vertex[4] = local[i].x;
        vertex[5] = local[i].y;
    }
    // Uniforms belong to the program in use, so it is selected first. All are set again for each
    // quad, since the program still holds the values of its last draw.
    glUseProgram(shader.Program());
    glUniform1i(shader.TextureLocation(), 0);
    glUniform4f(shader.ColorLocation(), item.color.r, item.color.g, item.color.b, item.color.a);
    glUniform2f(shader.TextureSizeLocation(), static_cast<float>(texture.Width()), static_cast<float>(texture.Height()));
    // A rectangle may have a negative width or height, which mirrors it; the shader gets the size
    // without the sign.
    glUniform2f(shader.OutputSizeLocation(), std::abs(r.width), std::abs(r.height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.Handle());
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlRenderer::DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style)
{
    std::u32string points = Utf8::Decode(utf8);
    // MeasureText adds the same advances and kerning as the loop below, so centred and
    // right-aligned text ends where it should. Change the two together.
    float width = MeasureText(utf8, style.size);
    float lineHeight = static_cast<float>(m_glyphs.LineHeight(style.size));
    float penX = style.alignment == TextAlignment::Left     ? rect.x
                 : style.alignment == TextAlignment::Center ? rect.x + (rect.width - width) * 0.5f
                                                            : rect.x + rect.width - width;
    // Whole pixels keep glyphs sharp.
    penX = std::round(penX);
    // Centres the line vertically: y = 100, height 40 and line height 20 give a top of 130, so the
    // line spans 110 to 130. Glyphs hang down from there.
    float top = std::round(rect.y + (rect.height + lineHeight) * 0.5f);
    char32_t previous = 0;
    for (char32_t point : points) {
        const GlyphCache::Glyph* glyph = m_glyphs.Find(point, style.size);
        if (!glyph) {
            // A character without a glyph takes no space and leaves `previous` alone, so kerning
            // applies between the neighbours that are drawn.
            continue;
        }
        penX += previous ? static_cast<float>(m_glyphs.Kerning(previous, point, style.size)) : 0.0f;
        DrawItem item;
        item.rect = {penX, top - static_cast<float>(glyph->height), static_cast<float>(glyph->width), static_cast<float>(glyph->height)};
        item.color = style.color;
        item.uv = glyph->uv;
        DrawQuad(item, *m_plain, m_glyphs.Atlas());
        penX += static_cast<float>(glyph->advance);
        previous = point;
    }
}

float GlRenderer::MeasureText(std::string_view utf8, int size)
{
    float width = 0.0f;
    char32_t previous = 0;
    for (char32_t point : Utf8::Decode(utf8)) {
        if (const GlyphCache::Glyph* glyph = m_glyphs.Find(point, size)) {
            width += static_cast<float>(glyph->advance + (previous ? m_glyphs.Kerning(previous, point, size) : 0));
            previous = point;
        }
    }
    return width;
}

bool GlRenderer::CaptureNextFrame(const std::filesystem::path& file)
{
    // True means only that the request is noted; EndFrame does the saving. A second request before
    // then replaces the first.
    m_capture = file;
    return true;
}

void GlRenderer::BeginFrame(int width, int height)
{
    m_width = width;
    m_height = height;
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Call this before the buffers are swapped, as a swap leaves the back buffer undefined. The
// request is cleared even if saving fails, so it is not retried.
void GlRenderer::EndFrame()
{
    if (m_capture) {
        SaveCapture(*m_capture);
        m_capture.reset();
    }
}

bool GlRenderer::SaveCapture(const std::filesystem::path& file)
{
    if (m_width <= 0 || m_height <= 0) {
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(m_width) * 4;
    std::vector<std::uint8_t> pixels(row * m_height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first; a picture file starts at the top. The window is opaque.
    std::vector<std::uint8_t> picture(pixels.size());
    for (int y = 0; y < m_height; ++y) {
        // In a picture 3 rows high, row 0 is copied from GL's row 2.
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>((m_height - 1 - y) * row), row,
                    picture.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    for (std::size_t i = 3; i < picture.size(); i += 4) {
        picture[i] = 255;
    }
    // The surface borrows the pixels of `picture` without copying, so the vector has to outlive
    // it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), m_width, m_height, 32, static_cast<int>(row), SDL_PIXELFORMAT_RGBA32);
    bool saved = surface && IMG_SavePNG(surface, file.c_str()) == 0;
    if (!saved) {
        OakUtils::LogError("Screenshot " + file.string() + " not saved: " + SDL_GetError());
    }
    SDL_FreeSurface(surface);
    return saved;
}

int GlRenderer::TakeErrorCount()
{
    int count = 0;
    // GL keeps an error until it is read and may not record later ones meanwhile, so the count can
    // be lower than the number of failed calls.
    while (glGetError() != GL_NO_ERROR) {
        ++count;
    }
    return count;
}

} // namespace Oak
