/*
 * Makes the artwork for game cards in code: a colour and a glyph for each genre, a player glyph,
 * and the initials of a title. A glyph starts as a test that says whether a point lies inside the
 * shape. Rasterize samples that test into white texels with varying alpha, GlyphTexture uploads
 * them, and Glyph and PlayerGlyph keep the resulting texture for later calls. The texel functions
 * need no renderer, but the texture functions need a current engine.
 */
#include "ui/GameCardArt.h"

#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct GenreLook {
    FilterCategories category;
    Oak::Color color;
};

// Deep, distinct colours that white text and glyphs read well on.
constexpr GenreLook GENRE_LOOKS[] = {
    {FilterCategories::VersusFighters, {0.78f, 0.22f, 0.24f, 1.0f}}, {FilterCategories::BeatEmUp, {0.80f, 0.42f, 0.14f, 1.0f}},
    {FilterCategories::ShootEmUp, {0.20f, 0.36f, 0.78f, 1.0f}},      {FilterCategories::Platformers, {0.24f, 0.58f, 0.30f, 1.0f}},
    {FilterCategories::Sports, {0.10f, 0.55f, 0.55f, 1.0f}},         {FilterCategories::Driving, {0.45f, 0.45f, 0.52f, 1.0f}},
    {FilterCategories::Puzzle, {0.58f, 0.28f, 0.70f, 1.0f}},         {FilterCategories::Breakout, {0.70f, 0.55f, 0.10f, 1.0f}},
    {FilterCategories::Maze, {0.18f, 0.50f, 0.72f, 1.0f}},           {FilterCategories::Gun, {0.50f, 0.32f, 0.22f, 1.0f}},
    {FilterCategories::MiniGames, {0.72f, 0.26f, 0.52f, 1.0f}},      {FilterCategories::Rhythm, {0.36f, 0.30f, 0.72f, 1.0f}},
};
constexpr Oak::Color UNKNOWN_GENRE_COLOR{0.35f, 0.35f, 0.40f, 1.0f};

// Shapes in coordinates from -1 to 1, y down.
bool Disc(float x, float y, float cx, float cy, float r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool Ring(float x, float y, float cx, float cy, float r, float width)
{
    // The width is taken inwards from r, so a ring of 0.7 and 0.14 covers distances 0.56 to 0.7.
    float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return d <= r && d >= r - width;
}

bool Box(float x, float y, float x0, float y0, float x1, float y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

bool Frame(float x, float y, float half, float width)
{
    return Box(x, y, -half, -half, half, half) && !Box(x, y, -half + width, -half + width, half - width, half - width);
}

// A bar of the given width from (x0, y0) to (x1, y1).
bool Bar(float x, float y, float x0, float y0, float x1, float y1, float width)
{
    // The point is projected onto the segment and t is clamped to its ends, which rounds them off.
    // The two ends must differ, or the division is by zero.
    float dx = x1 - x0, dy = y1 - y0;
    float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    float px = x0 + t * dx - x, py = y0 + t * dy - y;
    // Compares squares to avoid a root: a width of 0.22 allows a distance of 0.11 from the centre
    // line.
    return px * px + py * py <= width * width / 4.0f;
}

// Tests one point against a genre's shape, built by joining and cutting the primitives above. A
// category without a case gets a plain disc.
bool Inside(FilterCategories category, float x, float y)
{
    switch (category) {
    case FilterCategories::VersusFighters:
        return Bar(x, y, -0.6f, -0.6f, 0.6f, 0.6f, 0.22f) || Bar(x, y, 0.6f, -0.6f, -0.6f, 0.6f, 0.22f);
    case FilterCategories::BeatEmUp: {
        float r = std::sqrt(x * x + y * y);
        float a = std::atan2(y, x);
        // The radius swings between 0.2 and 0.7 eight times round the circle, giving a burst with
        // eight points.
        return r <= 0.45f + 0.25f * std::cos(8.0f * a);
    }
    case FilterCategories::ShootEmUp:
        // The triangle's tip is at y = -0.7 and it widens downwards to a half width of 0.605 at y
        // = 0.4.
        return (y <= 0.4f && y >= -0.7f && std::abs(x) <= (y + 0.7f) * 0.55f) || Box(x, y, -0.08f, -0.95f, 0.08f, -0.8f);
    case FilterCategories::Platformers:
        // Three steps rising to the right; they share a bottom edge at 0.7 because y points down.
        return Box(x, y, -0.75f, 0.25f, -0.3f, 0.7f) || Box(x, y, -0.22f, -0.15f, 0.22f, 0.7f) || Box(x, y, 0.3f, -0.55f, 0.75f, 0.7f);
    case FilterCategories::Sports:
        return Ring(x, y, 0, 0, 0.7f, 0.14f) || (Disc(x, y, 0, 0, 0.7f) && (std::abs(x) < 0.06f || std::abs(y) < 0.06f));
    case FilterCategories::Driving:
        // The spokes run left, right and down only. Their disc of 0.6 reaches past the rim's inner
        // edge at 0.57, so no gap shows between them.
        return Ring(x, y, 0, 0, 0.75f, 0.18f) || Disc(x, y, 0, 0, 0.18f) || (Disc(x, y, 0, 0, 0.6f) && (std::abs(y) < 0.07f || (y > 0 && std::abs(x) < 0.07f)));
    case FilterCategories::Puzzle:
        return Box(x, y, -0.7f, -0.7f, -0.06f, -0.06f) || Box(x, y, 0.06f, -0.7f, 0.7f, -0.06f) || Box(x, y, -0.7f, 0.06f, -0.06f, 0.7f)
               || Box(x, y, 0.06f, 0.06f, 0.7f, 0.7f);
    case FilterCategories::Breakout:
        return Box(x, y, -0.8f, -0.7f, -0.3f, -0.45f) || Box(x, y, -0.25f, -0.7f, 0.25f, -0.45f) || Box(x, y, 0.3f, -0.7f, 0.8f, -0.45f)
               || Disc(x, y, 0.1f, 0.1f, 0.12f) || Box(x, y, -0.4f, 0.6f, 0.4f, 0.72f);
    case FilterCategories::Maze:
        // Each box cuts an opening through one side of a frame: the top of the outer one and the
        // bottom of the inner one.
        return (Frame(x, y, 0.8f, 0.14f) && !Box(x, y, -0.2f, -0.9f, 0.2f, -0.6f)) || (Frame(x, y, 0.45f, 0.14f) && !Box(x, y, -0.2f, 0.25f, 0.2f, 0.5f));
    case FilterCategories::Gun:
        // The four ticks run from 0.35 to 0.9, crossing the ring but staying clear of the centre
        // dot.
        return Ring(x, y, 0, 0, 0.6f, 0.12f) || Disc(x, y, 0, 0, 0.1f)
               || ((std::abs(x) < 0.06f || std::abs(y) < 0.06f) && std::max(std::abs(x), std::abs(y)) > 0.35f && std::max(std::abs(x), std::abs(y)) < 0.9f);
    case FilterCategories::MiniGames:
        return Box(x, y, -0.7f, -0.7f, 0.7f, 0.7f) && !Disc(x, y, -0.35f, -0.35f, 0.13f) && !Disc(x, y, 0.35f, 0.35f, 0.13f)
               && !Disc(x, y, 0, 0, 0.13f) && !Disc(x, y, 0.35f, -0.35f, 0.13f) && !Disc(x, y, -0.35f, 0.35f, 0.13f);
    case FilterCategories::Rhythm:
        return Disc(x, y, -0.3f, 0.5f, 0.25f) || Box(x, y, -0.1f, -0.75f, 0.02f, 0.5f) || Bar(x, y, 0.0f, -0.72f, 0.45f, -0.35f, 0.16f);
    }
    return Disc(x, y, 0, 0, 0.5f);
}

// A head over a pair of shoulders.
bool Player(float x, float y)
{
    // The shoulders are the top of a large disc, starting at y = 0.24 and cut flat at 0.88; the
    // head ends at -0.11, which leaves a gap between them.
    return Disc(x, y, 0.0f, -0.45f, 0.34f) || (Disc(x, y, 0.0f, 0.98f, 0.74f) && y <= 0.88f);
}

// Texels of a shape, white on transparent, with its edges smoothed.
template <class Shape>
std::vector<std::uint8_t> Rasterize(Shape inside)
{
    constexpr int SIZE = GameCardArt::GLYPH_SIZE;
    constexpr int SAMPLES = 4;
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(SIZE) * SIZE * 4);
    for (int row = 0; row < SIZE; ++row) {
        for (int column = 0; column < SIZE; ++column) {
            int covered = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid within the texel, then are
                    // mapped from 0..1 to the shape's -1..1.
                    float x = ((column + (sx + 0.5f) / SAMPLES) / SIZE) * 2.0f - 1.0f;
                    float y = ((row + (sy + 0.5f) / SAMPLES) / SIZE) * 2.0f - 1.0f;
                    covered += inside(x, y) ? 1 : 0;
                }
            }
            std::uint8_t* texel = &texels[(static_cast<std::size_t>(row) * SIZE + column) * 4];
            // Transparent texels are white too, so bilinear filtering does not blend a dark fringe
            // into the edges. Equal channels also make the order of red and blue irrelevant.
            texel[0] = texel[1] = texel[2] = 255;
            // Alpha is the share of samples inside: 8 of 16 gives 127, and all 16 give 255.
            texel[3] = static_cast<std::uint8_t>(covered * 255 / (SAMPLES * SAMPLES));
        }
    }
    return texels;
}

std::shared_ptr<Oak::Texture> GlyphTexture(const std::vector<std::uint8_t>& texels)
{
    Oak::Renderer& renderer = Oak::Engine::Current().GetBackend().GetRenderer();
    std::shared_ptr<Oak::Texture> glyph = renderer.CreateTexture(GameCardArt::GLYPH_SIZE, GameCardArt::GLYPH_SIZE, Oak::TextureFormat::BGRA32, false);
    // A texture that could not be created is returned as null, so callers must be ready for that.
    if (glyph) {
        glyph->SetFilter(Oak::FilterMode::Bilinear);
        glyph->Upload(texels);
    }
    return glyph;
}

} // namespace

Oak::Color GameCardArt::GenreColor(FilterCategories category)
{
    for (const GenreLook& look : GENRE_LOOKS) {
        if (look.category == category) {
            return look.color;
        }
    }
    return UNKNOWN_GENRE_COLOR;
}

std::string GameCardArt::Initials(std::string_view title)
{
    std::string initials;
    bool inWord = false;
    for (char c : title) {
        // The cast matters: passing a negative char to isalnum is undefined.
        bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (letter && !inWord && initials.size() < 2) {
            initials.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        // An apostrophe or a non-ASCII byte continues a word but does not begin one, so "King's
        // Quest" gives "KQ" and not "KS". A title without letters or digits gives an empty string.
        inWord = letter || (inWord && (c == '\'' || static_cast<unsigned char>(c) >= 0x80));
    }
    return initials;
}

std::vector<std::uint8_t> GameCardArt::GlyphTexels(FilterCategories category)
{
    return Rasterize([category](float x, float y) { return Inside(category, x, y); });
}

std::vector<std::uint8_t> GameCardArt::PlayerTexels()
{
    return Rasterize(Player);
}

std::shared_ptr<Oak::Texture> GameCardArt::Glyph(FilterCategories category)
{
    // This is a reference to the stored entry, so the assignment below fills the cache. If
    // creation fails the entry stays null and the next call tries again.
    std::shared_ptr<Oak::Texture>& glyph = m_glyphs[category];
    if (!glyph) {
        glyph = GlyphTexture(GlyphTexels(category));
    }
    return glyph;
}

std::shared_ptr<Oak::Texture> GameCardArt::PlayerGlyph()
{
    if (!m_player) {
        m_player = GlyphTexture(PlayerTexels());
    }
    return m_player;
}
