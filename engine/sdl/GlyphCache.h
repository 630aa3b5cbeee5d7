#pragma once

#include "engine/Rect.h"
#include "engine/sdl/GlTexture.h"

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace Oak {

// Glyphs of one font in two weights, rendered by SDL_ttf on first use at each size and
// kept in one atlas texture. When the atlas is full it starts over (telling its user
// first, so that glyphs waiting to be drawn are drawn), so any number of sizes fits.
class GlyphCache {
public:
    static constexpr int ATLAS_SIZE = 1024;

    struct Glyph {
        // Where in the atlas, in texture coordinates (v from the top).
        Rect uv;
        int width = 0;
        int height = 0;
        int advance = 0;
    };

    // The font is opened lazily; a font that cannot be opened is reported once.
    // Without a bold font file, bold text is drawn in the regular one.
    explicit GlyphCache(std::filesystem::path fontFile, std::filesystem::path boldFontFile = {});
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
    ~GlyphCache();

    // Null when the font cannot be used. A glyph the font lacks comes out as its missing-glyph box.
    const Glyph* Find(char32_t codepoint, int size, bool bold = false);
    int LineHeight(int size, bool bold = false);
    int Kerning(char32_t previous, char32_t codepoint, int size, bool bold = false);
    const GlTexture& Atlas() const { return m_atlas; }
    // Called before the atlas starts over.
    void SetBeforeClear(std::function<void()> beforeClear) { m_beforeClear = std::move(beforeClear); }

private:
    TTF_Font* FontOfSize(int size, bool bold);
    const Glyph* Render(char32_t codepoint, int size, bool bold, TTF_Font* font);
    bool Place(int width, int height, int& x, int& y);
    void Clear();

    std::filesystem::path m_fontFile;
    std::filesystem::path m_boldFontFile;
    bool m_fontFailed = false;
    bool m_boldFailed = false;
    // By size, the bold ones negated.
    std::map<int, TTF_Font*> m_fonts;
    std::function<void()> m_beforeClear;
    std::unordered_map<std::uint64_t, Glyph> m_glyphs;
    GlTexture m_atlas;
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
};

} // namespace Oak
