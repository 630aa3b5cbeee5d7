/*
 * Draws textured rectangles and text with OpenGL, gathering them into batches to save draw calls.
 * Draw and DrawText turn their input into quads; AddQuad finds each a texture slot and appends its
 * vertices, and Flush sends the lot. Whatever changes the state a batch is drawn with, such as a
 * new clip or an item with its own shader, must flush first, or quads already queued would come
 * out wrong. BeginFrame sets the size that all coordinates are scaled by, so it comes before any
 * drawing, and EndFrame sends what is left.
 */
#include "engine/sdl/GlRenderer.h"

#include "engine/OakUtils.h"
#include "engine/Utf8.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Oak {

namespace {

constexpr std::uint8_t WHITE_TEXEL[4] = {255, 255, 255, 255};

// The batch's fragment stage: each vertex names the texture slot it samples. GLSL 3.30
// indexes sampler arrays only by constants, hence the chain.
std::string BatchShaderSource()
{
    std::string source = "uniform sampler2D u_textures[" + std::to_string(GlRenderer::BATCH_TEXTURES) + "];\n"
                         "void main()\n{\n    int slot = int(v_texture + 0.5);\n    vec4 sampled;\n";
    for (int slot = 0; slot < GlRenderer::BATCH_TEXTURES; ++slot) {
        source += std::string(slot == 0 ? "    if" : "    else if") + " (slot == " + std::to_string(slot) + ") sampled = texture(u_textures["
                  + std::to_string(slot) + "], v_uv);\n";
    }
    // The last branch gives sampled a value on every path: a slot beyond the array shows the plain
    // vertex colour.
    source += "    else sampled = vec4(1.0);\n    fragColor = sampled * v_color;\n}\n";
    return source;
}

} // namespace

GlRenderer::GlRenderer(std::filesystem::path fontFile, std::filesystem::path boldFontFile)
    : m_white(1, 1, TextureFormat::BGRA32, false), m_glyphs(std::move(fontFile), std::move(boldFontFile))
{
    m_batchShader = GlShader::Create("batch", BatchShaderSource());
    if (!m_batchShader) {
        throw std::runtime_error("The renderer's own shader does not compile on this GL");
    }
    glUseProgram(m_batchShader->Program());
    // A program keeps its sampler uniforms, so slot n is tied to texture unit n once here, and
    // Flush only has to bind the textures. glUniform1i acts on the program in use, hence the
    // glUseProgram before it.
    for (int slot = 0; slot < BATCH_TEXTURES; ++slot) {
        std::string name = "u_textures[" + std::to_string(slot) + "]";
        glUniform1i(glGetUniformLocation(m_batchShader->Program(), name.c_str()), slot);
    }
    m_white.Upload(WHITE_TEXEL);
    // Queued glyph quads hold coordinates into the atlas, so they have to be drawn before its
    // contents go.
    m_glyphs.SetBeforeClear([this] { Flush(); });
    // This capacity also sizes the GL buffer below. AddQuad flushes once BATCH_QUADS quads are
    // queued, so the upload in Flush never runs past that buffer.
    m_vertices.reserve(static_cast<std::size_t>(BATCH_QUADS) * 4 * FLOATS_PER_VERTEX);

    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.capacity() * sizeof(float)), nullptr, GL_STREAM_DRAW);
    // Position, texture coordinate, place across the rectangle, colour, texture slot.
    const GLint sizes[] = {2, 2, 2, 4, 1};
    // Counted in floats: the attributes start at 0, 2, 4, 6 and 10. The order and sizes must match
    // what WriteVertices writes.
    std::size_t offset = 0;
    for (GLuint attribute = 0; attribute < 5; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, sizes[attribute], GL_FLOAT, GL_FALSE, FLOATS_PER_VERTEX * sizeof(float),
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<std::size_t>(sizes[attribute]);
    }
    // Two triangles per quad, the same for every batch.
    std::vector<GLushort> indices;
    indices.reserve(static_cast<std::size_t>(BATCH_QUADS) * 6);
    for (int quad = 0; quad < BATCH_QUADS; ++quad) {
        // Quad 2 starts at vertex 8 and gets the indices 8, 9, 10, 10, 9, 11. They are 16 bits
        // wide, so BATCH_QUADS cannot go above 16384.
        auto first = static_cast<GLushort>(quad * 4);
        for (GLushort corner : {0, 1, 2, 2, 1, 3}) {
            indices.push_back(static_cast<GLushort>(first + corner));
        }
    }
    glGenBuffers(1, &m_indexBuffer);
    // The vertex array bound above remembers this binding, which is why drawing binds only the
    // vertex array and never the index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(), GL_STATIC_DRAW);
}

GlRenderer::~GlRenderer()
{
    // Deleting GL objects needs the context they were made in to be current still.
    glDeleteBuffers(1, &m_indexBuffer);
    glDeleteBuffers(1, &m_vertexBuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
}
std::shared_ptr<Texture> GlRenderer::CreateTexture(int width, int height, TextureFormat format, bool opaque)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The limit depends on the driver, so it is asked for here; callers get null for a size that
    // is refused.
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
    // ARGB8888 describes a packed 32-bit value, which on a little-endian machine lies in memory as
    // B, G, R, A, the order that BGRA32 names.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) {
        return nullptr;
    }
    std::shared_ptr<Texture> texture = CreateTexture(surface->w, surface->h, TextureFormat::BGRA32, false);
    if (texture) {
        std::vector<std::uint8_t> texels(texture->SizeInBytes());
        const std::size_t row = static_cast<std::size_t>(surface->w) * 4;
        // Copied row by row because the surface's pitch may be wider than its pixels; the padding
        // is left out.
        for (int y = 0; y < surface->h; ++y) {
            const auto* source = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
            std::copy_n(source, row, texels.begin() + static_cast<std::ptrdiff_t>(y * row));
        }
        texture->Upload(texels);
    }
    SDL_FreeSurface(surface);
    return texture;
}

std::shared_ptr<Shader> GlRenderer::CreateShader(const std::string& name, const std::string& fragmentSource)
{
    return GlShader::Create(name, fragmentSource);
}

void GlRenderer::Draw(const DrawItem& item)
{
    // WriteVertices divides by both sizes, so nothing is drawn while there is no area to draw on.
    if (m_width <= 0 || m_height <= 0) {
        return;
    }
    // An item without a texture samples one white texel, which leaves just its colour. The casts
    // here and below are unchecked: textures and shaders must be the ones this renderer creates.
    const GlTexture& texture = item.texture ? static_cast<const GlTexture&>(*item.texture) : m_white;
    if (item.material && item.material->GetShader()) {
        DrawAlone(item, static_cast<const GlShader&>(*item.material->GetShader()), texture);
        return;
    }
    Vector2 corners[4];
    item.Corners(corners);
    AddQuad(corners, item.uv, item.color, texture);
}

void GlRenderer::AddQuad(const Vector2 (&corners)[4], const Rect& uv, Color color, const GlTexture& texture)
{
    // An invisible quad is dropped before it can take a slot or cause a flush.
    if (color.a <= 0.0f) {
        return;
    }
    int slot = SlotOf(texture);
    // The batch is full either in textures or in quads. Flush empties the slots, so the slot has
    // to be asked for again: the old number would no longer stand for this texture.
    if (slot < 0 || m_vertices.size() >= static_cast<std::size_t>(BATCH_QUADS) * 4 * FLOATS_PER_VERTEX) {
        Flush();
        slot = SlotOf(texture);
    }
    WriteVertices(corners, uv, color, static_cast<float>(slot));
}

int GlRenderer::SlotOf(const GlTexture& texture)
{
    // Textures are matched by address and only the pointer is kept, so a texture has to stay alive
    // until the batch that uses it is flushed.
    for (int slot = 0; slot < m_slotCount; ++slot) {
        if (m_slots[static_cast<std::size_t>(slot)] == &texture) {
            return slot;
        }
    }
    if (m_slotCount == BATCH_TEXTURES) {
        return -1;
    }
    m_slots[static_cast<std::size_t>(m_slotCount)] = &texture;
    return m_slotCount++;
}

void GlRenderer::WriteVertices(const Vector2 (&corners)[4], const Rect& uv, Color color, float slot)
{
    // Corner order: bottom left, bottom right, top left, top right; v runs from the top.
    static constexpr Vector2 LOCAL[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Maps pixels to GL's range of -1 to 1, with the origin at the bottom left. On a screen 800
    // wide, x = 200 becomes 200 * 2 / 800 - 1 = -0.5.
    const float toX = 2.0f / static_cast<float>(m_width);
    const float toY = 2.0f / static_cast<float>(m_height);
    for (int i = 0; i < 4; ++i) {
        // The v coordinate is turned over: with a uv rectangle of 0, 0, 1, 1 the bottom left
        // corner samples (0, 1) and the top left (0, 0).
        const float vertex[FLOATS_PER_VERTEX] = {corners[i].x * toX - 1.0f,
                                                 corners[i].y * toY - 1.0f,
                                                 uv.x + LOCAL[i].x * uv.width,
                                                 uv.y + (1.0f - LOCAL[i].y) * uv.height,
                                                 LOCAL[i].x,
                                                 LOCAL[i].y,
                                                 color.r,
                                                 color.g,
                                                 color.b,
                                                 color.a,
                                                 slot};
        m_vertices.insert(m_vertices.end(), std::begin(vertex), std::end(vertex));
    }
}

void GlRenderer::Flush()
{
    if (m_vertices.empty()) {
        m_slotCount = 0;
        return;
    }
    // DrawAlone switches to another program and binds its own texture, so each flush sets up
    // everything it needs again.
    glUseProgram(m_batchShader->Program());
    for (int slot = 0; slot < m_slotCount; ++slot) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
        glBindTexture(GL_TEXTURE_2D, m_slots[static_cast<std::size_t>(slot)]->Handle());
    }
    // Leaves unit 0 active, so that code which binds a texture without choosing a unit does not
    // land on the batch's last one.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(float)), m_vertices.data());
    // Four vertices make a quad and six indices draw it: 3 quads are 12 vertices and 18 indices.
    const auto quads = static_cast<GLsizei>(m_vertices.size() / (4 * FLOATS_PER_VERTEX));
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
    ++m_drawCalls;
    m_vertices.clear();
    m_slotCount = 0;
}

void GlRenderer::DrawAlone(const DrawItem& item, const GlShader& shader, const GlTexture& texture)
{
    // Items drawn earlier must lie beneath this one. It also empties the vertex list, so that this
    // quad sits at the start of the buffer, where the first six indices point.
    Flush();
    Vector2 corners[4];
    item.Corners(corners);
    WriteVertices(corners, item.uv, item.color, 0.0f);
    glUseProgram(shader.Program());
    glUniform1i(shader.TextureLocation(), 0);
    glUniform4f(shader.ColorLocation(), item.color.r, item.color.g, item.color.b, item.color.a);
    glUniform2f(shader.TextureSizeLocation(), static_cast<float>(texture.Width()), static_cast<float>(texture.Height()));
    // The lengths of the edges give the size as shown even when the item is turned: an edge of (3,
    // 4) is 5 pixels long.
    Vector2 across = corners[1] - corners[0];
    Vector2 up = corners[2] - corners[0];
    glUniform2f(shader.OutputSizeLocation(), across.Length(), up.Length());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.Handle());
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(float)), m_vertices.data());
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    ++m_drawCalls;
    m_vertices.clear();
}

void GlRenderer::DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style, const Affine& transform)
{
    if (m_width <= 0 || m_height <= 0 || utf8.empty() || style.color.a <= 0.0f) {
        return;
    }
    DrawGlyphs(utf8, rect, style, transform);
}

void GlRenderer::DrawGlyphs(std::string_view utf8, const Rect& rect, const TextStyle& style, const Affine& transform)
{
    // Glyphs at the size they come out on the screen, laid out in screen pixels along the
    // rectangle's own axes: upright text lands on whole pixels and stays sharp.
    const float scale = transform.Scale() > 0.0f ? transform.Scale() : 1.0f;
    const int size = std::max(1, static_cast<int>(std::lround(static_cast<float>(style.size) * scale)));
    // Measured at screen size, then brought back to the rectangle's units: text 120 pixels wide at
    // scale 2 takes 60. Measuring at style.size instead could differ, since glyph advances are
    // whole numbers.
    const float width = MeasureText(utf8, size, style.bold) / scale;
    const float lineHeight = static_cast<float>(m_glyphs.LineHeight(size, style.bold)) / scale;
    float penX = style.alignment == TextAlignment::Left     ? rect.x
                 : style.alignment == TextAlignment::Center ? rect.x + (rect.width - width) * 0.5f
                                                            : rect.x + rect.width - width;
    // Centres the line in the rectangle, with y running up: for y = 10, height 40 and a line of
    // 20, the top is at 40, leaving 10 above and 10 below.
    float top = rect.y + (rect.height + lineHeight) * 0.5f;
    // Mirrored text has a negative a or d and takes the general path, as the screen-pixel path
    // would lose the mirroring.
    const bool upright = transform.IsAxisAligned() && transform.a > 0.0f && transform.d > 0.0f;
    Affine place = transform;
    if (upright) {
        // In screen pixels from here on, starting on a whole pixel.
        Vector2 start = transform.Apply({penX, top});
        // The pen already stands in screen pixels, so the transform must not be applied to the
        // corners a second time.
        place = Affine{};
        penX = std::round(start.x);
        top = std::round(start.y);
    }
    // Glyph sizes come in screen pixels; this turns them into the units the pen moves in.
    const float unit = upright ? 1.0f : 1.0f / scale;
    char32_t previous = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t point = Utf8::Next(utf8, at);
        const GlyphCache::Glyph* glyph = m_glyphs.Find(point, size, style.bold);
        // A character without a glyph takes no room and does not become previous, so kerning joins
        // the glyphs on either side of it.
        if (!glyph) {
            continue;
        }
        penX += previous ? static_cast<float>(m_glyphs.Kerning(previous, point, size, style.bold)) * unit : 0.0f;
        float glyphWidth = static_cast<float>(glyph->width) * unit;
        float glyphHeight = static_cast<float>(glyph->height) * unit;
        // Each glyph hangs from the same top edge, whatever its own height.
        Rect quad{penX, top - glyphHeight, glyphWidth, glyphHeight};
        // Same corner order as LOCAL in WriteVertices, or the glyph's picture would come out
        // turned or flipped.
        Vector2 corners[4] = {place.Apply(quad.Min()), place.Apply({quad.x + quad.width, quad.y}), place.Apply({quad.x, quad.y + quad.height}),
                              place.Apply(quad.Max())};
        AddQuad(corners, glyph->uv, style.color, m_glyphs.Atlas());
        penX += static_cast<float>(glyph->advance) * unit;
        previous = point;
    }
}

float GlRenderer::MeasureText(std::string_view utf8, int size, bool bold)
{
    float width = 0.0f;
    char32_t previous = 0;
    // Walks the text by the same rules as DrawGlyphs for kerning and missing glyphs. The two must
    // change together, or centred and right-aligned text would shift.
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t point = Utf8::Next(utf8, at);
        if (const GlyphCache::Glyph* glyph = m_glyphs.Find(point, size, bold)) {
            int advance = glyph->advance;
            width += static_cast<float>(advance + (previous ? m_glyphs.Kerning(previous, point, size, bold) : 0));
            previous = point;
        }
    }
    return width;
}

float GlRenderer::LineHeight(int size, bool bold)
{
    return static_cast<float>(m_glyphs.LineHeight(size, bold));
}

void GlRenderer::SetClip(const std::optional<Rect>& screenRect)
{
    // Setting the same clip again must not break up the batch.
    if (screenRect == m_clip) {
        return;
    }
    // The scissor applies when GL draws, not when a quad is queued, so the quads so far go out
    // under the old clip.
    Flush();
    m_clip = screenRect;
    if (!screenRect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // Rounds outwards so that partly covered pixels stay in: x = 10.4 and width 20.2 give 10 to
    // 31, a width of 21. GL rejects negative sizes, hence the floor of zero below.
    GLint x = static_cast<GLint>(std::floor(screenRect->x));
    GLint y = static_cast<GLint>(std::floor(screenRect->y));
    GLint right = static_cast<GLint>(std::ceil(screenRect->x + screenRect->width));
    GLint top = static_cast<GLint>(std::ceil(screenRect->y + screenRect->height));
    glScissor(x, y, std::max(0, right - x), std::max(0, top - y));
}

bool GlRenderer::CaptureNextFrame(const std::filesystem::path& file)
{
    // Only notes the request, which EndFrame carries out. A second call before then replaces the
    // first, and true does not mean that a file was written.
    m_capture = file;
    return true;
}

void GlRenderer::BeginFrame(int width, int height)
{
    m_width = width;
    m_height = height;
    m_drawCalls = 0;
    glViewport(0, 0, width, height);
    // glClear obeys the scissor, so a clip left on would keep part of the old picture. m_clip is
    // reset with it to stay in step with GL.
    glDisable(GL_SCISSOR_TEST);
    m_clip.reset();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so an opaque target stays opaque: drawing alpha 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::EndFrame()
{
    // The last batch has to be sent before the calls are counted and before the capture reads the
    // pixels.
    Flush();
    SetClip(std::nullopt);
    m_lastFrameDrawCalls = m_drawCalls;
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
    // In a picture 3 rows high, row 0 is copied from GL's row 2.
    for (int y = 0; y < m_height; ++y) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>((m_height - 1 - y) * row), row,
                    picture.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    for (std::size_t i = 3; i < picture.size(); i += 4) {
        picture[i] = 255;
    }
    // The surface uses the memory of picture without copying it, so picture has to outlive the
    // surface.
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
    // GL can hold several error flags and glGetError clears one per call, so it is asked until
    // none is left. The next count then starts from zero.
    while (glGetError() != GL_NO_ERROR) {
        ++count;
    }
    return count;
}

} // namespace Oak
