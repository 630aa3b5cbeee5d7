/*
 * Pins down the rules for player names and the generated art of game cards. The name tests cover
 * trimming, the length limits and the made-up name. The art test gathers the glyph and colour of
 * twelve genres, then checks that they differ from one another, that the player glyph differs from
 * them too, and which initials a title gives.
 */
#include "ui/GameCardArt.h"
#include "ui/PlayerNameRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

TEST(PlayerNameRules, TrimsWhiteSpaceAndCountsUtf16Units)
{
    EXPECT_EQ(PlayerNameRules::Trim("  Ann  "), "Ann");
    EXPECT_EQ(PlayerNameRules::Trim("\tAnn Lee\n"), "Ann Lee");
    EXPECT_EQ(PlayerNameRules::Trim("   "), "");
    // The limits are three to twelve UTF-16 units. Two accented letters are four UTF-8 bytes but
    // two units, so they are too short. Each emoji takes two units: six make twelve and pass, and
    // one more "!" makes thirteen and fails.
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"Al", false},
        {"Ann", true},
        {"123456789012", true},
        {"1234567890123", false},
        {"\xC3\xA9\xC3\xA9", false},  // two units
        {"\xC3\xA9\xC3\xA9\xC3\xA9", true},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},  // twelve units
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80!", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerNameRules::IsValid(c.name), c.valid) << c.name;
    }
}

TEST(PlayerNameRules, AMadeUpNameIsPlayerAndTheClocksLastFourDigits)
{
    // The clock value modulo 10000 is 1234. A smaller value such as 42 is not padded with zeros.
    EXPECT_EQ(PlayerNameRules::MadeUpName(639'012'345'678'901'234), "Player1234");
    EXPECT_EQ(PlayerNameRules::MadeUpName(42), "Player42");
}

TEST(GameCardArt, EveryGenreHasItsOwnColourAndGlyphAndTitlesGiveTheirInitials)
{
    std::vector<std::vector<std::uint8_t>> glyphs;
    std::set<std::tuple<float, float, float>> colors;
    for (int bit = 0; bit < 12; ++bit) {
        auto category = static_cast<FilterCategories>(1 << bit);
        std::vector<std::uint8_t> glyph = GameCardArt::GlyphTexels(category);
        ASSERT_EQ(glyph.size(), static_cast<std::size_t>(GameCardArt::GLYPH_SIZE * GameCardArt::GLYPH_SIZE * 4));
        std::size_t covered = 0;
        // Texels are four bytes with alpha last, so the walk starts at 3 and steps by 4.
        for (std::size_t at = 3; at < glyph.size(); at += 4) {
            covered += glyph[at] > 128 ? 1 : 0;
        }
        // With 400 texels, more than 20 and fewer than 300 would have to be covered.
        EXPECT_GT(covered, glyph.size() / 4 / 20) << "glyph " << bit << " shows something";
        EXPECT_LT(covered, glyph.size() / 4 * 3 / 4) << "glyph " << bit << " is not a plain square";
        // Duplicates are dropped here, so a final count of twelve proves that no two glyphs are
        // equal.
        if (std::find(glyphs.begin(), glyphs.end(), glyph) == glyphs.end()) {
            glyphs.push_back(glyph);
        }
        Oak::Color color = GameCardArt::GenreColor(category);
        colors.insert({color.r, color.g, color.b});
    }
    EXPECT_EQ(glyphs.size(), 12u);
    std::vector<std::uint8_t> player = GameCardArt::PlayerTexels();
    // The size must match before the alpha lookup below may index into the texels.
    ASSERT_EQ(player.size(), glyphs[0].size());
    EXPECT_EQ(std::find(glyphs.begin(), glyphs.end(), player), glyphs.end()) << "the player glyph is none of the genres'";
    // A head over shoulders: covered at the middle top and the middle bottom, clear at the top corners.
    auto alpha = [&player](int column, int row) { return player[(static_cast<std::size_t>(row) * GameCardArt::GLYPH_SIZE + column) * 4 + 3]; };
    constexpr int SIZE = GameCardArt::GLYPH_SIZE;
    EXPECT_GT(alpha(SIZE / 2, SIZE / 4), 200);
    EXPECT_GT(alpha(SIZE / 2, SIZE * 7 / 8), 200);
    EXPECT_LT(alpha(SIZE / 8, SIZE / 8), 20);
    EXPECT_LT(alpha(SIZE * 7 / 8, SIZE / 8), 20);
    EXPECT_EQ(colors.size(), 12u);
    // Initials come from the first two words at most; digits count, and a leading apostrophe is
    // skipped, so "'96 Flag Rally" gives "9F".
    EXPECT_EQ(GameCardArt::Initials("Gem Rush"), "GR");
    EXPECT_EQ(GameCardArt::Initials("1000 Miglia: Great 1000 Miles Rally"), "1M");
    EXPECT_EQ(GameCardArt::Initials("'96 Flag Rally"), "9F");
    EXPECT_EQ(GameCardArt::Initials("Zed"), "Z");
    EXPECT_EQ(GameCardArt::Initials(""), "");
}
