/*
 * Checks the built-in ROM catalogue against known totals, a table of full rows and a TSV file. The
 * fixture fills one RomList before the first test and shares it through Catalogue(); the tests
 * then look sets up by name or walk RomNameList() with the helpers CountBy and CountPassing.
 * Several totals appear in more than one test, so adding or removing a set means changing numbers
 * in several places.
 */
#include "catalogue/RomDefinitions.h"

#include "catalogue/RomFilter.h"
#include "catalogue/RomList.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using testing::ElementsAre;

namespace {

// The list is static because gtest builds a new fixture object for each test; as a plain member it
// would have to be filled again every time.
class Definitions : public testing::Test {
protected:
    // Runs once, before the first test of the suite. PopulateRomList must also leave the name list
    // filled, because the helpers walk that list and would count nothing if it were empty.
    static void SetUpTestSuite()
    {
        s_romList = new RomList();
        RomDefinitions::PopulateRomList(*s_romList);
    }

    static void TearDownTestSuite()
    {
        delete s_romList;
        s_romList = nullptr;
    }

    // Gives out a const reference, so that a test cannot change rows that later tests count.
    static const RomList& Catalogue() { return *s_romList; }

    // How many sets have each value of `field`.
    template <class Field>
    static std::map<Field, int> CountBy(Field (*field)(const RomDesc&))
    {
        std::map<Field, int> counts;
        for (const std::string& name : Catalogue().RomNameList()) {
            // A value seen for the first time starts at 0 in the map, so the increment makes it 1.
            // The lookup is dereferenced directly, which relies on each listed name having a
            // description.
            ++counts[field(*Catalogue().GetRomDesc(name))];
        }
        return counts;
    }

    static int CountPassing(const RomFilter& filter)
    {
        int passing = 0;
        for (const std::string& name : Catalogue().RomNameList()) {
            passing += filter.Passes(*Catalogue().GetRomDesc(name)) ? 1 : 0;
        }
        return passing;
    }

    static RomList* s_romList;
};

RomList* Definitions::s_romList = nullptr;

// One expected catalogue row. The table includes edge values, such as year 0 for "androidp" and an
// empty publisher for "funkyjet", which must come through unchanged.
struct FullRow {
    const char* romName;
    const char* publisher;
    const char* gameName;
    FilterCategories category;
    int maxPlayers;
    int year;
    bool mature;
    bool classic;
};

// The rows that are given in full, with the category their genre gives.
const FullRow FULL_ROWS[] = {
    {"gtmr", "Kaneko", "1000 Miglia: Great 1000 Miles Rally", FilterCategories::Driving, 2, 1994, false, false},
    {"1942", "Capcom", "1942", FilterCategories::ShootEmUp, 2, 1984, false, true},
    {"3x3puzzl", "Ace Enterprise", "3X3 Puzzle", FilterCategories::Puzzle, 1, 1998, true, false},
    {"sf2ce", "Capcom", "Street Fighter II' - Champion Edition", FilterCategories::VersusFighters, 2, 1992, false, true},
    {"tmnt", "Konami", "Teenage Mutant Ninja Turtles", FilterCategories::BeatEmUp, 4, 1989, false, true},
    {"ddsom", "Capcom", "Dungeons & Dragons - shadow over mystara", FilterCategories::BeatEmUp, 4, 1996, false, true},
    {"rampage", "Bally Midway", "Rampage", FilterCategories::BeatEmUp, 3, 1986, false, false},
    {"mslug", "Nazca", "Metal Slug - Super Vehicle-001", FilterCategories::Platformers, 2, 1996, false, true},
    {"tron", "Bally Midway", "Tron", FilterCategories::MiniGames, 2, 1982, false, false},
    {"llander", "Atari", "Lunar Lander", FilterCategories::MiniGames, 1, 1979, false, false},
    {"comotion", "Gremlin", "CoMOTION", FilterCategories::Maze, 4, 1976, false, false},
    {"androidp", "Nasco", "Android", FilterCategories::ShootEmUp, 2, 0, false, false},
    {"funkyjet", "", "Funky Jet", FilterCategories::Platformers, 2, 1992, false, false},
    {"angelkds", "Sega / Nasco?", "Angel Kids", FilterCategories::Platformers, 2, 1988, false, false},
    {"crusherm", "Takumi", "Crusher Makochan", FilterCategories::VersusFighters, 1, 1999, false, false},
    {"jojoba", "Capcom", "JoJo's Bizarre Adventure: Heritage for the Future / JoJo no Kimyou na Bouken: Mirai e no Isan",
     FilterCategories::VersusFighters, 2, 1999, false, true},
    {"zzyzzyxx", "Cinematronics / Advanced Microcomputer Systems", "Zzyzzyxx", FilterCategories::Maze, 2, 1982, false, false},
};

// std::getline yields no field after a final tab, so an empty last column would be lost without
// the check after the loop. "a\tb\t" gives "a" and "b" in the loop and the empty third field after
// it. An empty line gives no fields.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');) {
        fields.push_back(field);
    }
    if (!line.empty() && line.back() == '\t') {
        fields.emplace_back();
    }
    return fields;
}

} // namespace

TEST_F(Definitions, HoldsEveryDistinctSetFromGtmrToZzyzzyxx)
{
    const std::vector<std::string>& names = Catalogue().RomNameList();
    EXPECT_EQ(Catalogue().GetSupportedRomCount(), 1771);
    ASSERT_EQ(names.size(), 1771u);
    // The std::set drops repeats, so its size equals that of the list only when no name occurs
    // twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 1771u);
    EXPECT_EQ(names.front(), "gtmr");
    EXPECT_EQ(names.back(), "zzyzzyxx");
}

TEST_F(Definitions, CountsSetsByPlayerNumberFlagYearAndPublisher)
{
    // The groups cover the whole catalogue: 121 + 1553 + 27 + 70 = 1771.
    EXPECT_EQ(CountBy<int>([](const RomDesc& rom) { return int(rom.m_maxPlayers); }), (std::map<int, int>{{1, 121}, {2, 1553}, {3, 27}, {4, 70}}));
    // Indexing with [true] picks the number of sets for which the lambda holds; were there none,
    // the map would give 0.
    EXPECT_EQ(CountBy<bool>([](const RomDesc& rom) { return rom.m_mature; })[true], 67);
    EXPECT_EQ(CountBy<bool>([](const RomDesc& rom) { return rom.m_classic; })[true], 145);
    EXPECT_EQ(CountBy<bool>([](const RomDesc& rom) { return rom.m_year == 0; })[true], 18);
    EXPECT_EQ(CountBy<bool>([](const RomDesc& rom) { return rom.m_publisher.empty(); })[true], 3);
    // Year 0 is the one value allowed outside 1976 to 2008. With the 18 such sets counted above,
    // 1753 have a year in that range.
    EXPECT_EQ(CountBy<bool>([](const RomDesc& rom) { return rom.m_year == 0 || (rom.m_year >= 1976 && rom.m_year <= 2008); })[true], 1771);
}

TEST_F(Definitions, CountsSetsByCategoryWithMultiplayAsTheOnlyUnmatchedGenre)
{
    using C = FilterCategories;
    // The whole map is compared, so a set in a category not listed here fails the test as well.
    // The counts add up to 1771.
    EXPECT_EQ(CountBy<C>([](const RomDesc& rom) { return rom.m_filterCategory; }),
              (std::map<C, int>{{C::VersusFighters, 147}, {C::BeatEmUp, 193}, {C::ShootEmUp, 530}, {C::Platformers, 189},
                                {C::Sports, 165}, {C::Driving, 122}, {C::Puzzle, 177}, {C::Breakout, 33}, {C::Maze, 157},
                                {C::Gun, 24}, {C::MiniGames, 30}, {C::Rhythm, 4}}));
    EXPECT_THAT(Catalogue().UnmatchedGenres(), ElementsAre("Multiplay"));
}

TEST_F(Definitions, HoldsTheRowsGivenInFullExactly)
{
    for (const FullRow& row : FULL_ROWS) {
        SCOPED_TRACE(row.romName);
        const RomDesc* rom = Catalogue().GetRomDesc(row.romName);
        // Ends the test at the first missing set, because the lines below dereference the pointer.
        ASSERT_NE(rom, nullptr);
        EXPECT_EQ(rom->m_romName, row.romName);
        EXPECT_EQ(rom->m_publisher, row.publisher);
        EXPECT_EQ(rom->m_gameName, row.gameName);
        EXPECT_EQ(rom->m_filterCategory, row.category);
        EXPECT_EQ(rom->m_maxPlayers, row.maxPlayers);
        EXPECT_EQ(rom->m_year, row.year);
        EXPECT_EQ(rom->m_mature, row.mature);
        EXPECT_EQ(rom->m_classic, row.classic);
        // The table has no column for buttons or stick, so each set must show the same defaults.
        EXPECT_EQ(rom->m_numButtons, 0);
        EXPECT_EQ(rom->m_stickConfig, JoystickConfig::unknown);
    }
    // "jojo" is the start of "jojoba" in the table above, yet each name must lead to its own
    // title.
    EXPECT_EQ(Catalogue().GetRomDesc("jojo")->m_gameName, "JoJo's Venture / JoJo no Kimyou na Bouken");
}

TEST_F(Definitions, AreTheRowsOfTheTsvInItsOrder)
{
    std::ifstream tsv(KESTREL_ROMSETS_TSV);
    ASSERT_TRUE(tsv) << KESTREL_ROMSETS_TSV;
    std::string line;
    // The first line is read and dropped; the rows to compare begin with the second.
    std::getline(tsv, line);
    // An empty list is enough here, since picking a category from a genre needs no sets.
    RomList genres;
    std::size_t row = 0;
    while (std::getline(tsv, line)) {
        SCOPED_TRACE(line);
        std::vector<std::string> fields = SplitTabs(line);
        // The columns are set name, publisher, title, genre, players, year, mature and classic.
        ASSERT_EQ(fields.size(), 8u);
        // Checked before the index below, so a TSV with more rows than the catalogue fails here
        // instead of reading past the end of the list.
        ASSERT_LT(row, Catalogue().RomNameList().size());
        ASSERT_EQ(Catalogue().RomNameList()[row++], fields[0]);
        const RomDesc& rom = *Catalogue().GetRomDesc(fields[0]);
        EXPECT_EQ(rom.m_publisher, fields[1]);
        EXPECT_EQ(rom.m_gameName, fields[2]);
        EXPECT_EQ(rom.m_filterCategory, genres.PickCategory(fields[3]));
        EXPECT_EQ(std::to_string(rom.m_maxPlayers), fields[4]);
        EXPECT_EQ(std::to_string(rom.m_year), fields[5]);
        EXPECT_EQ(rom.m_mature ? "1" : "0", fields[6]);
        EXPECT_EQ(rom.m_classic ? "1" : "0", fields[7]);
    }
    // A TSV that ends early passes every check in the loop; this count is what reveals it.
    EXPECT_EQ(row, 1771u);
}

TEST_F(Definitions, TheFiltersAdmitEverySetByDefaultAndNoneWithAnEmptyMask)
{
    // -1 has every bit set, so the mask admits each category.
    EXPECT_EQ(CountPassing(RomFilter(-1, false, false)), 1771);
    EXPECT_EQ(CountPassing(RomFilter(0, false, false)), 0);
    // The 121 one-player sets drop out, which leaves 1553 + 27 + 70 = 1650.
    EXPECT_EQ(CountPassing(RomFilter(-1, false, true)), 1771 - 121);
    EXPECT_EQ(CountPassing(RomFilter(-1, true, false)), 145);
    // Equals the Rhythm count taken without a filter above, just as the 145 equals the count of
    // classics.
    EXPECT_EQ(CountPassing(RomFilter(static_cast<std::int32_t>(FilterCategories::Rhythm), false, false)), 4);
}
