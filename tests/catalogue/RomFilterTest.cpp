/*
 * Checks which sets a RomFilter lets through. The first test runs a table of masks, switches and
 * sets through the constructor and Passes. The second writes values to a LocalSettings and builds
 * a new filter with FromSettings for each check, so its steps depend on the values written before
 * them and must keep their order.
 */
#include "catalogue/RomFilter.h"

#include "engine/PreferenceStore.h"
#include "shell/LocalSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets just the fields that the cases vary; the others keep the defaults of RomDesc.
RomDesc Rom(FilterCategories category, std::uint8_t maxPlayers, bool classic)
{
    RomDesc rom;
    rom.m_filterCategory = category;
    rom.m_maxPlayers = maxPlayers;
    rom.m_classic = classic;
    return rom;
}

struct FilterCase {
    const char* what;
    std::int32_t genreMask;
    bool classicsOnly;
    bool multiplayerOnly;
    RomDesc rom;
    bool passes;
};

// In two's complement -1 has every bit set, so the mask contains the bit of each category.
constexpr std::int32_t ALL = -1;
constexpr auto VERSUS = FilterCategories::VersusFighters;

} // namespace

TEST(RomFilter, PassesASetWhoseCategoryIsInTheMaskAndThatMeetsTheSwitchesThatAreOn)
{
    // Each category is a single bit, and a set passes only if its own bit is in the mask. 1 | 64
    // is 65, which holds Versus and Puzzle; Maze is 256, and 65 & 256 is 0. In the last case the
    // mask 2 lacks the Versus bit 1, so the set fails although it meets both switches.
    const FilterCase cases[] = {
        {"everything admitted", ALL, false, false, Rom(VERSUS, 1, false), true},
        {"all twelve bits", 4095, false, false, Rom(FilterCategories::Rhythm, 1, false), true},
        {"empty mask", 0, false, false, Rom(VERSUS, 2, true), false},
        {"category in the mask", 1 | 64, false, false, Rom(FilterCategories::Puzzle, 1, false), true},
        {"category not in the mask", 1 | 64, false, false, Rom(FilterCategories::Maze, 2, true), false},
        {"one player, multiplayer wanted", ALL, false, true, Rom(VERSUS, 1, true), false},
        {"two players, multiplayer wanted", ALL, false, true, Rom(VERSUS, 2, false), true},
        {"four players, multiplayer wanted", ALL, false, true, Rom(VERSUS, 4, false), true},
        {"not a classic, classics wanted", ALL, true, false, Rom(VERSUS, 2, false), false},
        {"a classic, classics wanted", ALL, true, false, Rom(VERSUS, 1, true), true},
        {"both switches, one player classic", ALL, true, true, Rom(VERSUS, 1, true), false},
        {"both switches, two player classic", ALL, true, true, Rom(VERSUS, 2, true), true},
        {"switches met, category not in the mask", 2, true, true, Rom(VERSUS, 2, true), false},
    };
    for (const FilterCase& filterCase : cases) {
        SCOPED_TRACE(filterCase.what);
        RomFilter filter(filterCase.genreMask, filterCase.classicsOnly, filterCase.multiplayerOnly);
        EXPECT_EQ(filter.Passes(filterCase.rom), filterCase.passes);
    }
}

TEST(RomFilter, ReadsTheFiltersFromTheSettingsWithASwitchOnAboveZero)
{
    // Declared before the settings so that it is destroyed after them and outlives the store that
    // uses its path.
    KestrelTest::TempFolder temp;
    LocalSettings settings(std::make_shared<Oak::PreferenceStore>(temp.Path() / "preferences.json"));
    const RomDesc onePlayerOther = Rom(FilterCategories::Maze, 1, false);
    const RomDesc twoPlayerClassic = Rom(FilterCategories::Maze, 2, true);

    // The defaults: every category, both switches off.
    EXPECT_TRUE(RomFilter::FromSettings(settings).Passes(onePlayerOther));

    settings.SetIntProperty(LocalSettingType::FilterMulti, 1);
    EXPECT_FALSE(RomFilter::FromSettings(settings).Passes(onePlayerOther));
    EXPECT_TRUE(RomFilter::FromSettings(settings).Passes(twoPlayerClassic));

    settings.SetIntProperty(LocalSettingType::FilterMulti, -1);
    settings.SetIntProperty(LocalSettingType::FilterClassics, 2);
    EXPECT_FALSE(RomFilter::FromSettings(settings).Passes(onePlayerOther));
    EXPECT_TRUE(RomFilter::FromSettings(settings).Passes(twoPlayerClassic));

    // Gun is 512 and Maze is 256, so they share no bit. Even a two-player classic is now rejected,
    // because meeting the switches does not make up for a category missing from the mask.
    settings.SetIntProperty(LocalSettingType::FilterGenre, static_cast<std::int32_t>(FilterCategories::Gun));
    EXPECT_FALSE(RomFilter::FromSettings(settings).Passes(twoPlayerClassic));
}
