/*
 * Turns characters into rectangles of one shared atlas texture. Find clamps the size and looks the
 * glyph up; on a miss it gets a font from FontOfSize and hands it to Render, which places the
 * bitmap, uploads it and records its metrics. Placement fills horizontal shelves from top to
 * bottom, and when no room is left the atlas and the glyph table are emptied together. A pointer
 * from Find therefore holds only until a later Find clears the table.
 */
#include "engine/sdl/GlyphCache.h"

#include "engine/OakUtils.h"

#include <algorithm>
#include <vector>

namespace Oak {

namespace {

// An empty texel to the right of and below a glyph keeps bilinear filtering from picking up its
// neighbour.
constexpr int PADDING = 1;
constexpr int LARGEST_SIZE = 512;

// Size, weight and codepoint take separate bits: size 16, bold, 'A' gives 33 in the upper 32 bits
// and 65 in the lower.
std::uint64_t KeyOf(char32_t codepoint, int size, bool bold)
{
    return (static_cast<std::uint64_t>(size) << 33) | (static_cast<std::uint64_t>(bold) << 32) | codepoint;
}

} // namespace

GlyphCache::GlyphCache(std::filesystem::path fontFile, std::filesystem::path boldFontFile)
    : m_fontFile(std::move(fontFile)), m_boldFontFile(std::move(boldFontFile)), m_atlas(ATLAS_SIZE, ATLAS_SIZE, TextureFormat::BGRA32, false)
{
    m_atlas.SetFilter(FilterMode::Bilinear);
    Clear();
}

GlyphCache::~GlyphCache()
{
    for (auto& [size, font] : m_fonts) {
        TTF_CloseFont(font);
    }
}

const GlyphCache::Glyph* GlyphCache::Find(char32_t codepoint, int size, bool bold)
{
    size = std::clamp(size, 1, LARGEST_SIZE);
    if (auto found = m_glyphs.find(KeyOf(codepoint, size, bold)); found != m_glyphs.end()) {
        return &found->second;
    }
    TTF_Font* font = FontOfSize(size, bold);
    return font ? Render(codepoint, size, bold, font) : nullptr;
}

int GlyphCache::LineHeight(int size, bool bold)
{
    TTF_Font* font = FontOfSize(std::clamp(size, 1, LARGEST_SIZE), bold);
    return font ? TTF_FontHeight(font) : size;
}

int GlyphCache::Kerning(char32_t previous, char32_t codepoint, int size, bool bold)
{
    TTF_Font* font = FontOfSize(std::clamp(size, 1, LARGEST_SIZE), bold);
    return font ? TTF_GetFontKerningSizeGlyphs32(font, previous, codepoint) : 0;
}

TTF_Font* GlyphCache::FontOfSize(int size, bool bold)
{
    // After one failed bold opening, bold requests of every size use the regular font and its
    // positive keys.
    if (bold && (m_boldFontFile.empty() || m_boldFailed)) {
        bold = false;
    }
    int key = bold ? -size : size;
    if (auto found = m_fonts.find(key); found != m_fonts.end()) {
        return found->second;
    }
    // Sizes opened before the failure are still served by the lookup above; no new one is tried.
    if (m_fontFailed) {
        return nullptr;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        OakUtils::LogError(std::string("Text cannot be drawn: ") + TTF_GetError());
        m_fontFailed = true;
        return nullptr;
    }
    if (bold) {
        if (TTF_Font* font = TTF_OpenFont(m_boldFontFile.c_str(), size)) {
            m_fonts[key] = font;
            return font;
        }
        OakUtils::LogError("Bold text is drawn in the regular font: " + m_boldFontFile.string() + ": " + TTF_GetError());
        m_boldFailed = true;
        return FontOfSize(size, false);
    }
    TTF_Font* font = TTF_OpenFont(m_fontFile.c_str(), size);
    if (!font) {
        OakUtils::LogError("Text cannot be drawn: font " + m_fontFile.string() + ": " + TTF_GetError());
        m_fontFailed = true;
        return nullptr;
    }
    m_fonts[key] = font;
    return font;
}

const GlyphCache::Glyph* GlyphCache::Render(char32_t codepoint, int size, bool bold, TTF_Font* font)
{
    // White leaves the shape in alpha alone, so one cached glyph can serve text of any colour.
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
    if (!rendered) {
        return nullptr;
    }
    // ARGB8888 packed is B, G, R, A in memory: the atlas's own layout.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface) {
        return nullptr;
    }
    int x = 0;
    int y = 0;
    if (!Place(surface->w, surface->h, x, y)) {
        // The callback must run while the old texels still stand; after Clear, waiting quads would
        // sample blank or replaced glyphs.
        if (m_beforeClear) {
            m_beforeClear();
        }
        Clear();
        if (!Place(surface->w, surface->h, x, y)) {
            SDL_FreeSurface(surface);
            return nullptr;
        }
    }
    glBindTexture(GL_TEXTURE_2D, m_atlas.Handle());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // SDL may pad surface rows, so the row length comes from the pitch in four-byte texels, not
    // from the width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, surface->w, surface->h, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    int advance = surface->w;
    TTF_GlyphMetrics32(font, codepoint, nullptr, nullptr, nullptr, nullptr, &advance);
    constexpr float SCALE = 1.0f / ATLAS_SIZE;
    Glyph glyph{{x * SCALE, y * SCALE, surface->w * SCALE, surface->h * SCALE}, surface->w, surface->h, advance};
    SDL_FreeSurface(surface);
    return &m_glyphs.emplace(KeyOf(codepoint, size, bold), glyph).first->second;
}

bool GlyphCache::Place(int width, int height, int& x, int& y)
{
    if (width + PADDING > ATLAS_SIZE || height + PADDING > ATLAS_SIZE) {
        return false;
    }
    // At x 1020 a glyph 10 wide does not fit (1020 + 10 + 1 > 1024), so a new shelf begins below
    // the tallest glyph of this one.
    if (m_shelfX + width + PADDING > ATLAS_SIZE) {
        m_shelfX = 0;
        m_shelfY += m_shelfHeight;
        m_shelfHeight = 0;
    }
    if (m_shelfY + height + PADDING > ATLAS_SIZE) {
        return false;
    }
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += width + PADDING;
    m_shelfHeight = std::max(m_shelfHeight, height + PADDING);
    return true;
}

void GlyphCache::Clear()
{
    m_glyphs.clear();
    m_shelfX = m_shelfY = m_shelfHeight = 0;
    // Zeroed texels also wipe old glyphs out of the padding gaps, since new shelves need not line
    // up with the old.
    std::vector<std::uint8_t> transparent(m_atlas.SizeInBytes(), 0);
    m_atlas.Upload(transparent);
}

} // namespace Oak
