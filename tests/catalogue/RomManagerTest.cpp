/*
 * Checks how RomManager scans a folder for supported sets and remembers the result. Each test
 * fills folders below a temporary path, calls RescanFolder and compares the found sets and their
 * paths. CountingExplorer stands between the manager and the disk, so its count of listings shows
 * whether a request really read the folder or was answered from the last scan. The last tests
 * cover title order, the folder kept in the settings and the shared instance.
 */
#include "catalogue/RomManager.h"

#include "catalogue/RomDefinitions.h"
#include "engine/desktop/TextCollator.h"
#include "engine/headless/TestHost.h"
#include "shell/LocalSettings.h"
#include "tests/catalogue/RomFolderGenerator.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>

#include <atomic>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
namespace fs = std::filesystem;

namespace {

// The desktop explorer, counting its archive listings; it can be told to fail them.
class CountingExplorer : public Oak::FileExplorer {
public:
    std::vector<std::string> GetArchives(const std::string& folder) const override
    {
        // Counted before the failure below, so a listing that throws is included in the number.
        ++listings;
        if (failListings) {
            throw fs::filesystem_error("cannot list", folder, std::make_error_code(std::errc::permission_denied));
        }
        return Oak::FileExplorer::GetArchives(folder);
    }

    // Mutable because GetArchives is const and still has to count its calls.
    mutable int listings = 0;
    bool failListings = false;
};

class Scanning : public testing::Test {
protected:
    // Members are built in the order of their declaration, so explorer must stay declared above
    // manager; otherwise the manager would be given a pointer that is not yet initialised.
    Scanning() : manager(explorer) {}

    // A new folder under the test's temporary folder.
    KestrelTest::RomFolderGenerator Folder(const std::string& name) const { return KestrelTest::RomFolderGenerator(temp.Path() / name); }
    std::string PathOf(const std::string& name) const { return (temp.Path() / name).string(); }

    // The full list of supported names, from a manager of its own.
    static std::vector<std::string> AllRomNames()
    {
        // Uses a list of its own because the manager's catalogue stays empty until its first scan,
        // and the tests need the names before that to create the archives.
        RomList romList;
        RomDefinitions::PopulateRomList(romList);
        return romList.RomNameList();
    }

    // Keeps the order of GetFoundRoms, so the tests can check order and contents together.
    std::vector<std::string> FoundNames() const
    {
        std::vector<std::string> names;
        for (const auto& [romName, path] : manager.GetFoundRoms()) {
            names.push_back(romName);
        }
        return names;
    }

    // Declared first, so that it exists before the other members are built and is destroyed after
    // them.
    Oak::TestHost host;
    KestrelTest::TempFolder temp;
    std::shared_ptr<CountingExplorer> explorer = std::make_shared<CountingExplorer>();
    RomManager manager;
};

} // namespace

TEST_F(Scanning, FindsAnArchiveNamedAfterASetWithAnyArchiveExtensionButOnlyInTheNamesOwnCase)
{
    KestrelTest::RomFolderGenerator folder = Folder("roms");
    const fs::path sf2ce = folder.AddArchive("sf2ce", "zip");
    // The capital Z shows that the case of the extension does not matter, whereas TMNT and Kof98
    // below are missed because the case of a set name does.
    const fs::path mslug = folder.AddArchive("mslug", "7Z");
    folder.AddArchive("TMNT", "zip");
    folder.AddArchive("Kof98", "zip");
    folder.AddArchive("notaset", "zip");
    // 1942 is a supported set, so only the extension can keep this file out of the result.
    folder.AddArchive("1942", "rar");
    // Twelve entries include two folders, folder5.zip and folder11.zip, that look like archives by
    // name.
    folder.AddUnrelatedFiles(12);

    EXPECT_EQ(manager.RescanFolder(folder.Folder().string()), 2);
    EXPECT_THAT(manager.GetFoundRoms(), ElementsAre(Pair("mslug", mslug.string()), Pair("sf2ce", sf2ce.string())));
    EXPECT_EQ(manager.GetFullRomPath("sf2ce"), sf2ce.string());
    EXPECT_THROW(manager.GetFullRomPath("tmnt"), std::out_of_range);
}

TEST_F(Scanning, TwoArchivesOfOneSetGiveOneFoundSetWithTheOneListedFirst)
{
    KestrelTest::RomFolderGenerator folder = Folder("roms");
    folder.AddArchive("sf2ce", "zip");
    folder.AddArchive("sf2ce", "7z");
    // Asks the same explorer that the manager uses, so the expected winner follows the listing
    // order and not the order in which the files were created.
    const std::string listedFirst = explorer->GetArchives(folder.Folder().string()).front();

    EXPECT_EQ(manager.RescanFolder(folder.Folder().string()), 1);
    EXPECT_EQ(manager.GetFullRomPath("sf2ce"), PathOf("roms") + "/" + listedFirst);
    // Pins the listing order itself: "sf2ce.7z" comes before "sf2ce.zip", although it was added
    // second.
    EXPECT_EQ(listedFirst, "sf2ce.7z");
}

TEST_F(Scanning, TheSupportedCountIsZeroUntilTheFirstScanOfAFolderThatExists)
{
    EXPECT_EQ(manager.GetSupportedRomCount(), 0);
    EXPECT_EQ(manager.GetRomInfo("sf2ce"), nullptr);
    EXPECT_EQ(manager.RescanFolder(""), 0);
    EXPECT_EQ(manager.RescanFolder(PathOf("missing")), 0);
    EXPECT_EQ(manager.GetSupportedRomCount(), 0);
    // Neither the empty path nor the missing folder got as far as a listing.
    EXPECT_EQ(explorer->listings, 0);

    // The generator is dropped at once; its constructor has already created the folder.
    Folder("empty");
    EXPECT_EQ(manager.RescanFolder(PathOf("empty")), 0);
    // The catalogue is loaded by the scan of any folder that exists, even one without archives.
    EXPECT_EQ(manager.GetSupportedRomCount(), 1771);
    // Every supported set is described, found or not.
    ASSERT_NE(manager.GetRomInfo("sf2ce"), nullptr);
    EXPECT_EQ(manager.GetRomInfo("sf2ce")->m_gameName, "Street Fighter II' - Champion Edition");
    EXPECT_EQ(manager.GetRomInfo("SF2CE"), nullptr);
}

TEST_F(Scanning, TheFolderScannedLastIsNotScannedAgain)
{
    KestrelTest::RomFolderGenerator folder = Folder("roms");
    folder.AddArchive("sf2ce");
    ASSERT_EQ(manager.RescanFolder(PathOf("roms")), 1);

    folder.AddArchive("mslug");
    // Returns the count of the earlier scan. The new archive goes unnoticed because the path
    // equals the one scanned last.
    EXPECT_EQ(manager.RescanFolder(PathOf("roms")), 1);
    EXPECT_EQ(explorer->listings, 1);
    EXPECT_THAT(FoundNames(), ElementsAre("sf2ce"));
}

TEST_F(Scanning, AnEmptyOrMissingFolderLeavesTheFoundSetsAndTheLastFolderAsTheyWere)
{
    Folder("roms").AddArchive("sf2ce");
    ASSERT_EQ(manager.RescanFolder(PathOf("roms")), 1);

    EXPECT_EQ(manager.RescanFolder(""), 0);
    EXPECT_EQ(manager.RescanFolder(PathOf("missing")), 0);
    EXPECT_THAT(FoundNames(), ElementsAre("sf2ce"));
    // Still answered without a new listing, which shows that the two failed requests did not
    // replace the remembered folder.
    EXPECT_EQ(manager.RescanFolder(PathOf("roms")), 1);
    EXPECT_EQ(explorer->listings, 1);
}

TEST_F(Scanning, AnotherFolderReplacesTheFoundSets)
{
    Folder("first").AddArchive("sf2ce");
    Folder("second").AddArchives({"mslug", "tmnt"});
    ASSERT_EQ(manager.RescanFolder(PathOf("first")), 1);

    EXPECT_EQ(manager.RescanFolder(PathOf("second")), 2);
    EXPECT_THAT(FoundNames(), ElementsAre("mslug", "tmnt"));
    EXPECT_THROW(manager.GetFullRomPath("sf2ce"), std::out_of_range);
    EXPECT_EQ(manager.RescanFolder(PathOf("first")), 1);
    // Only the last folder is remembered, so going back to the first one lists it again: first,
    // second, first.
    EXPECT_EQ(explorer->listings, 3);
}

TEST_F(Scanning, AFolderWithATrailingSlashIsAnotherFolderAndItsPathsHaveADoubleSlash)
{
    Folder("roms").AddArchive("sf2ce");
    ASSERT_EQ(manager.RescanFolder(PathOf("roms")), 1);

    // Paths are compared as text, so the added slash is enough to cause a second listing.
    EXPECT_EQ(manager.RescanFolder(PathOf("roms") + "/"), 1);
    EXPECT_EQ(explorer->listings, 2);
    // The manager puts "/" between folder and file name without looking at how the folder ends.
    EXPECT_EQ(manager.GetFullRomPath("sf2ce"), PathOf("roms") + "//sf2ce.zip");
    EXPECT_TRUE(fs::exists(manager.GetFullRomPath("sf2ce")));
}

TEST_F(Scanning, AFolderThatCannotBeListedFailsAndIsTriedAgainOnTheNextRequest)
{
    Folder("first").AddArchive("sf2ce");
    Folder("second").AddArchive("mslug");
    ASSERT_EQ(manager.RescanFolder(PathOf("first")), 1);

    explorer->failListings = true;
    EXPECT_THROW(manager.RescanFolder(PathOf("second")), fs::filesystem_error);
    // The failed scan leaves the earlier result untouched instead of clearing it first.
    EXPECT_THAT(FoundNames(), ElementsAre("sf2ce"));

    explorer->failListings = false;
    // This works only because the failed folder was not remembered as scanned; otherwise the
    // request would return without a listing. The three listings are the first folder, the failure
    // and this retry.
    EXPECT_EQ(manager.RescanFolder(PathOf("second")), 1);
    EXPECT_THAT(FoundNames(), ElementsAre("mslug"));
    EXPECT_EQ(explorer->listings, 3);
}

TEST_F(Scanning, FindsTheChosenSetsOfAFolderAmongOtherFiles)
{
    // Takes names from the whole length of the catalogue, about every seventh, and not just from
    // its beginning.
    const std::vector<std::string> chosen = KestrelTest::RomFolderGenerator::Spread(AllRomNames(), 245);
    KestrelTest::RomFolderGenerator folder = Folder("roms");
    folder.AddArchives(chosen);
    // Gives 50 entries of each unrelated kind, so the folder holds more entries to ignore than
    // sets to find.
    folder.AddUnrelatedFiles(300);

    EXPECT_EQ(manager.RescanFolder(PathOf("roms")), 245);
    EXPECT_EQ(manager.GetSupportedRomCount(), 1771);
    for (const std::string& romName : chosen) {
        EXPECT_EQ(manager.GetFullRomPath(romName), PathOf("roms") + "/" + romName + ".zip");
    }
}

TEST_F(Scanning, AFolderOfEverySetAndOtherFilesScansIntoTitleOrder)
{
    KestrelTest::RomFolderGenerator folder = Folder("roms");
    folder.AddArchives(AllRomNames());
    folder.AddUnrelatedFiles(2000);

    ASSERT_EQ(manager.RescanFolder(PathOf("roms")), 1771);

    std::vector<std::string> keys;
    for (const auto& [romName, path] : manager.GetFoundRoms()) {
        EXPECT_EQ(path, PathOf("roms") + "/" + romName + ".zip");
        // Appending the set name to the title settles the order of sets that share a title.
        keys.push_back(manager.GetRomInfo(romName)->m_gameName + romName);
    }
    ASSERT_EQ(keys.size(), 1771u);
    const Oak::TextCollator collator;
    // Uses the collator as the comparison, so the found sets must follow its text order over the
    // titles.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), collator));
    // Not byte order: small letters are not put after every capital.
    EXPECT_FALSE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(FoundNames().front(), "flagrall");
    // "zzyzzyxx" is last by its title, Zzyzzyxx; it is also last in the catalogue, but "flagrall"
    // in front shows that catalogue order, which starts with "gtmr", is not used.
    EXPECT_EQ(FoundNames().back(), "zzyzzyxx");
}

TEST_F(Scanning, KeepsTheRomFolderInTheSettings)
{
    Folder("roms").AddArchives({"sf2ce", "mslug"});
    EXPECT_EQ(manager.GetRomPath(), "");
    // No ROM folder yet: nothing is scanned and the catalogue stays empty.
    EXPECT_EQ(manager.GetFoundRomCount(), 0);
    EXPECT_EQ(manager.GetSupportedRomCount(), 0);

    manager.SetRomPath(PathOf("roms"));
    EXPECT_EQ(LocalSettings::Instance().TryGetStringProperty(LocalSettingType::SettingRomPath), PathOf("roms"));
    // The test never calls RescanFolder here; setting the path and asking for the count is enough
    // to get the folder scanned.
    EXPECT_EQ(manager.GetFoundRomCount(), 2);

    // A manager of a later run reads the folder from the settings.
    RomManager later(explorer);
    EXPECT_EQ(later.GetRomPath(), PathOf("roms"));
    // This manager was never given a path by the test, so both the folder and the count come from
    // the stored setting.
    EXPECT_EQ(later.GetFoundRomCount(), 2);
}

TEST_F(Scanning, TheProcessHasOneManager)
{
    // Compares addresses, since equal contents would not prove that both calls return the same
    // object.
    EXPECT_EQ(&RomManager::Instance(), &RomManager::Instance());
}
