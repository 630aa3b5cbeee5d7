/*
 * Checks the demo catalogue stage by stage: the list it fills, the archives it builds in memory,
 * the files it writes, and a manager that scans those files. The tests share no state, since each
 * one that touches the disk works in a folder of its own. The last test joins the parts: it writes
 * the archives, gives the manager the demo list as its source and then scans, so the counts and
 * titles it reads depend on the list and the files matching.
 */
#include "catalogue/DemoCatalogue.h"

#include "catalogue/RomList.h"
#include "catalogue/RomManager.h"
#include "engine/headless/TestHost.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

TEST(DemoCatalogue, HoldsAFewOwnGamesOfThisYearInDifferentGenresAndPlayerCounts)
{
    RomList romList;
    DemoCatalogue::PopulateRomList(romList);
    ASSERT_GE(romList.GetSupportedRomCount(), 4);
    ASSERT_LE(romList.GetSupportedRomCount(), 6);
    std::set<FilterCategories> categories;
    std::set<int> players;
    for (const std::string& romName : romList.RomNameList()) {
        const RomDesc& rom = *romList.GetRomDesc(romName);
        EXPECT_EQ(rom.m_publisher, "Kestrel");
        EXPECT_EQ(rom.m_year, 2026);
        categories.insert(rom.m_filterCategory);
        players.insert(rom.m_maxPlayers);
    }
    // A set drops repeats, so its size equals the number of names only when no two games share a
    // category.
    EXPECT_EQ(categories.size(), romList.RomNameList().size()) << "a genre each";
    EXPECT_GE(players.size(), 3u);
    EXPECT_TRUE(romList.UnmatchedGenres().empty()) << "every genre falls under a category rule";
}

TEST(DemoCatalogue, ArchivesAreRealZipFilesThatNeverChange)
{
    for (const DemoCatalogue::Game& game : DemoCatalogue::Games()) {
        std::vector<std::uint8_t> archive = DemoCatalogue::Archive(game);
        // 22 bytes is the size of a ZIP end record without a comment. The assertion stops the test
        // before the iterators below could step outside a shorter archive.
        ASSERT_GT(archive.size(), 22u);
        EXPECT_EQ(std::vector<std::uint8_t>(archive.begin(), archive.begin() + 4), (std::vector<std::uint8_t>{'P', 'K', 3, 4}));
        EXPECT_EQ(std::vector<std::uint8_t>(archive.end() - 22, archive.end() - 18), (std::vector<std::uint8_t>{'P', 'K', 5, 6}));
        EXPECT_EQ(archive, DemoCatalogue::Archive(game)) << "the same bytes on every client of a room";
    }
}

TEST(DemoCatalogue, WritesItsArchivesAndMendsOneThatDiffers)
{
    KestrelTest::TempFolder data;
    fs::path folder = DemoCatalogue::WriteArchives(data.Path());
    EXPECT_EQ(folder, data.Path() / "demo-roms");
    fs::path gemRush = folder / "gemrush.zip";
    // The temporary stream closes at the end of this statement, so the damage is on disk before
    // the second write looks at the file.
    std::ofstream(gemRush, std::ios::trunc) << "damaged";
    DemoCatalogue::WriteArchives(data.Path());
    std::ifstream in(gemRush, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, DemoCatalogue::Archive(DemoCatalogue::Games()[0]));
    // Counts the folder's entries: a file left over from the mending would make one too many.
    std::size_t archives = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    EXPECT_EQ(archives, DemoCatalogue::Games().size());
}

TEST(DemoCatalogue, AManagerOnTheDemoCatalogueFindsTheDemoGamesByTitleAndCountsAgainstThem)
{
    Oak::TestHost host;
    fs::path folder = DemoCatalogue::WriteArchives(host.DataDir());
    RomManager manager(std::make_shared<Oak::FileExplorer>());
    manager.SetCatalogueSource(&DemoCatalogue::PopulateRomList);
    EXPECT_EQ(manager.RescanFolder(folder.string()), static_cast<std::int32_t>(DemoCatalogue::Games().size()));
    EXPECT_EQ(manager.GetSupportedRomCount(), static_cast<std::int32_t>(DemoCatalogue::Games().size()));
    std::vector<std::string> titles;
    for (const auto& [romName, path] : manager.GetFoundRoms()) {
        titles.push_back(manager.GetRomInfo(romName)->m_gameName);
    }
    EXPECT_THAT(titles, testing::ElementsAre("Gem Rush", "Hazard Derby", "Prism Drop", "Square Duel", "Star Sweep"));
    EXPECT_EQ(manager.GetRomInfo("sf2"), nullptr) << "the arcade catalogue plays no part";
}
