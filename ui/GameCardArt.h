#pragma once

#include "catalogue/FilterCategories.h"
#include "engine/Color.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Oak {
class Texture;
}

// The picture a game card draws for itself when no artwork is there: the genre's colour,
// a simple glyph of the genre and the title's initials; and the glyph of its player
// count. One is kept per list, with the glyph textures it made.
class GameCardArt {
public:
    static constexpr int GLYPH_SIZE = 96;

    static Oak::Color GenreColor(FilterCategories category);
    // Up to two letters or digits: the first of the title's first two words that have one.
    static std::string Initials(std::string_view title);
    // The genre's glyph, white on transparent, GLYPH_SIZE square, B G R A rows from the top.
    static std::vector<std::uint8_t> GlyphTexels(FilterCategories category);
    // The glyph as a texture of the current renderer, made once per genre.
    std::shared_ptr<Oak::Texture> Glyph(FilterCategories category);
    // The glyph shown before a player count (a head and shoulders), in the same form.
    static std::vector<std::uint8_t> PlayerTexels();
    std::shared_ptr<Oak::Texture> PlayerGlyph();

private:
    std::map<FilterCategories, std::shared_ptr<Oak::Texture>> m_glyphs;
    std::shared_ptr<Oak::Texture> m_player;
};
