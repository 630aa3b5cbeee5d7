/*
 * Checks RomList with small hand-made lists: how a genre becomes a category, which record is kept
 * for a repeated name, and how sets are looked up. Sets go in through AddRom and can be looked up
 * at once, while the name list is filled only by FinalizeRomList. The genre table pins the order
 * of the matching rules, so a change to that order shows up there first.
 */
#include "catalogue/RomList.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A genre text and the category that the rules must give it.
struct GenreCase {
    const char* genre;
    FilterCategories category;
};

// Many genres contain the texts of two rules, and these cases fix which one wins. "Platform /
// Fighter" is BeatEmUp, so Fighter comes before Platform; "Platform / Shooter Scrolling" is
// Platformers, so Platform comes before Shooter; "Puzzle / Maze" is Maze, so Maze comes before
// Puzzle. A genre that matches no rule falls back to MiniGames.
const GenreCase GENRE_CASES[] = {
    {"Sports / Multiplay", FilterCategories::Sports},
    {"Fighter / Versus", FilterCategories::VersusFighters},
    {"Fighter / Versus Co-op", FilterCategories::VersusFighters},
    {"Fighter / 2.5D", FilterCategories::BeatEmUp},
    {"Fighter / Misc.", FilterCategories::BeatEmUp},
    {"Platform / Fighter", FilterCategories::BeatEmUp},
    {"Platform / Fighter Scrolling", FilterCategories::BeatEmUp},
    {"Maze / Fighter", FilterCategories::BeatEmUp},
    {"Platform / Run Jump", FilterCategories::Platformers},
    {"Platform / Shooter Scrolling", FilterCategories::Platformers},
    {"Climbing", FilterCategories::Platformers},
    {"Driving / Race", FilterCategories::Driving},
    {"Shooter / Driving Vertical", FilterCategories::Driving},
    {"Maze / Driving", FilterCategories::Driving},
    {"Ball & Paddle", FilterCategories::Breakout},
    {"Ball & Paddle / Breakout", FilterCategories::Breakout},
    {"Maze / Surround", FilterCategories::Maze},
    {"Puzzle / Maze", FilterCategories::Maze},
    {"Puzzle / Drop", FilterCategories::Puzzle},
    {"Puzzle/ Outline", FilterCategories::Puzzle},
    {"Pinball / Pachinko", FilterCategories::Puzzle},
    {"Shooter / Gun", FilterCategories::Gun},
    {"Multiplay / Mini-Games", FilterCategories::MiniGames},
    {"Multiplay / Compilation", FilterCategories::MiniGames},
    {"Rhythm / Misc.", FilterCategories::Rhythm},
    {"Shooter / Flying Vertical", FilterCategories::ShootEmUp},
    {"Shooter / Misc. Horizontal", FilterCategories::ShootEmUp},
    {"Misc.", FilterCategories::MiniGames},
    {"Multiplay", FilterCategories::MiniGames},
    // The texts are searched case-sensitively.
    {"sports / soccer", FilterCategories::MiniGames},
    {"SHOOTER", FilterCategories::MiniGames},
    {"", FilterCategories::MiniGames},
};

} // namespace

TEST(RomList, PicksTheCategoryOfTheFirstRuleWhoseTextOccursInTheGenre)
{
    RomList romList;
    for (const GenreCase& genreCase : GENRE_CASES) {
        SCOPED_TRACE(genreCase.genre);
        // The title is the same in each case, so differences in the result come from the genre
        // alone.
        EXPECT_EQ(romList.PickCategory(genreCase.genre, "Any Title"), genreCase.category);
    }
}

TEST(RomList, RecordsEachUnmatchedGenreOnceInFirstSeenOrderExceptMiscellaneous)
{
    RomList romList;
    romList.AddRom("tron", "Bally Midway", "Tron", "Multiplay", 2, 1982, false, false);
    romList.AddRom("llander", "Atari", "Lunar Lander", "Misc.", 1, 1979, false, false);
    // The small "s" keeps this from matching Sports, so the genre counts as unmatched.
    romList.AddRom("lower", "", "Lower", "sports / soccer", 2, 1990, false, false);
    romList.AddRom("other", "", "Other", "Multiplay", 2, 1990, false, false);
    // No rule matches this genre either, but as it contains "Misc." it is left out of the record,
    // like the plain "Misc." above.
    romList.AddRom("other2", "", "Other 2", "Strange / Misc.", 2, 1990, false, false);
    romList.AddRom("fighter", "", "Fighter", "Fighter / 2D", 2, 1990, false, false);

    // The second "Multiplay" adds nothing, and "Fighter / 2D" matches a rule, so two of the six
    // genres remain.
    EXPECT_THAT(romList.UnmatchedGenres(), ElementsAre("Multiplay", "sports / soccer"));
}

TEST(RomList, KeepsTheGivenFieldsAndTheCategoryOfEachSet)
{
    RomList romList;
    romList.AddRom("androidp", "Nasco", "Android", "Shooter / Flying Vertical", 2, 0, false, false);
    romList.AddRom("3x3puzzl", "Ace Enterprise", "3X3 Puzzle", "Puzzle / Match", 1, 1998, true, false);

    // Looks up the set added second, so a lookup that merely returned the first record would fail.
    const RomDesc* rom = romList.GetRomDesc("3x3puzzl");
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(rom->m_romName, "3x3puzzl");
    EXPECT_EQ(rom->m_publisher, "Ace Enterprise");
    EXPECT_EQ(rom->m_gameName, "3X3 Puzzle");
    EXPECT_EQ(rom->m_year, 1998);
    EXPECT_EQ(rom->m_maxPlayers, 1);
    // AddRom takes neither a button count nor a stick type, so both fields keep their defaults.
    EXPECT_EQ(rom->m_numButtons, 0);
    EXPECT_TRUE(rom->m_mature);
    EXPECT_FALSE(rom->m_classic);
    EXPECT_EQ(rom->m_stickConfig, JoystickConfig::unknown);
    EXPECT_EQ(rom->m_filterCategory, FilterCategories::Puzzle);
    // Year 0 is stored as given and not rejected or replaced.
    EXPECT_EQ(romList.GetRomDesc("androidp")->m_year, 0);
    EXPECT_EQ(romList.GetSupportedRomCount(), 2);
}

TEST(RomList, TheFirstRecordForANameWinsCategoryIncluded)
{
    RomList once;
    once.AddRom("sf2ce", "Capcom", "Street Fighter II' - Champion Edition", "Fighter / Versus", 2, 1992, false, true);
    RomList twice;
    twice.AddRom("sf2ce", "Capcom", "Street Fighter II' - Champion Edition", "Fighter / Versus", 2, 1992, false, true);
    // Differs from the first record in everything but the name, so any field taken over from it
    // would show in the comparison below.
    twice.AddRom("sf2ce", "Other", "Other Title", "Maze", 4, 2000, true, false);

    ASSERT_NE(twice.GetRomDesc("sf2ce"), nullptr);
    // Compares the whole record with one from a list that never saw the second call.
    EXPECT_EQ(*twice.GetRomDesc("sf2ce"), *once.GetRomDesc("sf2ce"));
    // Checks the category by itself, so that the test does not depend on which fields the
    // comparison above covers.
    EXPECT_EQ(twice.GetRomDesc("sf2ce")->m_filterCategory, FilterCategories::VersusFighters);
    EXPECT_EQ(twice.GetSupportedRomCount(), 1);
}

TEST(RomList, MatchesNamesExactly)
{
    RomList romList;
    romList.AddRom("sf2ce", "Capcom", "Street Fighter II' - Champion Edition", "Fighter / Versus", 2, 1992, false, true);

    EXPECT_TRUE(romList.ContainsRom("sf2ce"));
    // The names differ from the stored one by case, a missing last letter or an added space, or
    // are another set or empty. Each gives a null pointer and not an exception, so callers have to
    // test the result.
    for (const char* name : {"SF2CE", "sf2c", "sf2ce ", "mslug", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(romList.ContainsRom(name));
        EXPECT_EQ(romList.GetRomDesc(name), nullptr);
    }
}

TEST(RomList, TheNameListIsEmptyUntilFinalizedThenHoldsTheNamesInTheOrderAdded)
{
    RomList romList;
    romList.AddRom("zzyzzyxx", "", "Zzyzzyxx", "Maze", 2, 1982, false, false);
    romList.AddRom("gtmr", "Kaneko", "1000 Miglia", "Driving / Race", 2, 1994, false, false);
    // A repeated name must neither appear twice nor move the set from its first position.
    romList.AddRom("zzyzzyxx", "", "Again", "Maze", 2, 1982, false, false);
    romList.AddRom("1942", "Capcom", "1942", "Shooter / Flying Vertical", 2, 1984, false, true);
    // The sets are already stored at this point; only the list of names is still empty.
    EXPECT_THAT(romList.RomNameList(), IsEmpty());

    romList.FinalizeRomList();
    // The names are deliberately not in alphabetical order, so a list that sorted them would fail.
    EXPECT_THAT(romList.RomNameList(), ElementsAre("zzyzzyxx", "gtmr", "1942"));
}

TEST(RomList, NamesEachCategoryAndAnyOtherValueIsUnknown)
{
    // The named values are the single bits from 1 to 2048. Combinations have no name of their own:
    // 3 is Versus and Beat 'em Up together, and 4095 is all twelve bits, yet both give "Unknown",
    // as do 0, 4096 and -1.
    const std::pair<std::int32_t, const char*> names[] = {
        {1, "Versus"}, {2, "Beat 'em Up"}, {4, "Shoot 'em Up"}, {8, "Platform"}, {16, "Sports"}, {32, "Driver"},
        {64, "Puzzle"}, {128, "Breakout"}, {256, "Maze"}, {512, "Gun"}, {1024, "MiniGames"}, {2048, "Rhythm"},
        {0, "Unknown"}, {3, "Unknown"}, {5, "Unknown"}, {6, "Unknown"}, {7, "Unknown"}, {4095, "Unknown"}, {4096, "Unknown"}, {-1, "Unknown"},
    };
    for (const auto& [value, name] : names) {
        SCOPED_TRACE(value);
        EXPECT_EQ(RomList::FilterCategoryName(static_cast<FilterCategories>(value)), name);
    }
}
