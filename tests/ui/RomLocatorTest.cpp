/*
 * Tests the screen on which the player browses to the folder of ROM sets and confirms it. Real
 * folders are made below the host's data directory, while a test explorer decides which roots
 * exist and which folder fails to list. A test sets up the folders and roots first, then calls
 * Open, which builds the screen and keeps pointers to its parts. From there it clicks path
 * buttons, the drop-down or Confirm and checks the current and previous folder, the labels and the
 * stored path.
 */
#include "catalogue/RomDefinitions.h"
#include "catalogue/RomList.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/desktop/FileExplorer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "scenes/RomLocatorScene.h"
#include "tests/catalogue/RomFolderGenerator.h"
#include "tests/ui/UiFixture.h"
#include "ui/RomLocator.h"
#include "ui/RomLocatorPathButton.h"

#include <gmock/gmock.h>

#include <fstream>

using KestrelTest::UiFixture;
using testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// The desktop explorer with roots and a safe folder of the test's own; listing a folder
// named "failing" fails.
class TestExplorer : public Oak::FileExplorer {
public:
    std::vector<std::string> GetRootFolders() const override { return roots; }
    std::string GetSafeStorageLocation() const override { return safe; }
    std::vector<std::string> GetFolders(const std::string& path) const override
    {
        // Compares the last part of the path alone: "media/failing" throws, but "media" still
        // lists it as a sub-folder. The folder can exist on disk and fail all the same, like one
        // without read permission.
        if (fs::path(path).filename() == "failing") {
            throw fs::filesystem_error("cannot list", path, std::make_error_code(std::errc::permission_denied));
        }
        return Oak::FileExplorer::GetFolders(path);
    }

    std::vector<std::string> roots;
    std::string safe;
};

class Locator : public UiFixture {
protected:
    // The explorer is a member with an initializer, so it exists before this body runs. The safe
    // folder is created on disk as well as named.
    Locator() { explorer->safe = Folder("safe").string(); }

    // Creates missing parents too, and a folder that already exists is no error, so a test may ask
    // for the same one twice.
    fs::path Folder(const std::string& relative) const
    {
        fs::path folder = host.DataDir() / "disk" / relative;
        fs::create_directories(folder);
        return folder;
    }

    // Set the explorer's roots before calling this, as the screen has made its root options by the
    // time it returns.
    void Open(std::vector<std::string> leading = {})
    {
        LoadBoot();
        Oak::Scene& scene = LoadScreen(RomLocatorScene::NAME, [this, leading](Oak::Scene& s) {
            RomLocatorScene::Build(s, leading);
            // Done inside the builder, so the locator has the test's explorer from the start and
            // does not look at the machine's own disks.
            Find<RomLocator>(s).SetFileExplorer(explorer);
        });
        // These pointers belong to the loaded scene; after an unload the locator must be found
        // again, as the last test does.
        locator = &Find<RomLocator>(scene);
        root = &scene.GetRoot(0);
        confirm = root->Find("Confirm")->GetComponent<Oak::Button>();
    }

    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (RomLocatorPathButton* button : locator->Buttons()) {
            labels.push_back(button->GetLabel());
        }
        return labels;
    }

    std::string TextOf(const char* name) const { return root->Find(name)->GetComponent<Oak::Text>()->GetText(); }

    std::shared_ptr<TestExplorer> explorer = std::make_shared<TestExplorer>();
    RomLocator* locator = nullptr;
    Oak::GameObject* root = nullptr;
    Oak::Button* confirm = nullptr;
};

} // namespace

TEST_F(Locator, OffersOnlyRootsThatHoldSomethingAndElseTheSafeFolder)
{
    fs::path empty = Folder("empty");
    fs::path full = Folder("full");
    // One sub-folder is enough for a root to count as holding something.
    Folder("full/games");
    explorer->roots = {empty.string(), (host.DataDir() / "missing").string(), full.string()};
    Open();
    EXPECT_THAT(locator->RootOptions(), ElementsAre(full.string()));
    EXPECT_EQ(locator->CurrentDirectory(), full);

    explorer->roots = {empty.string()};
    // Calling this directly rebuilds the options and returns the chosen folder. The safe folder is
    // offered although it is empty itself.
    EXPECT_EQ(locator->ConfigureDropdown(), explorer->safe);
    EXPECT_THAT(locator->RootOptions(), ElementsAre(explorer->safe));
}

TEST_F(Locator, LeadingRootsComeFirst)
{
    fs::path demo = Folder(".hidden/demo-roms");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // screen opens. A file alone also makes a root count as filled, and a hidden parent folder
    // does not rule it out.
    std::ofstream(demo / "gemrush.zip") << "x";
    fs::path home = Folder("home");
    Folder("home/roms");
    explorer->roots = {home.string()};
    Open({demo.string()});
    EXPECT_THAT(locator->RootOptions(), ElementsAre(demo.string(), home.string()));
    EXPECT_EQ(root->Find("Roots")->GetComponent<Oak::Dropdown>()->GetOptions().size(), 2u);
}

TEST_F(Locator, AFolderShowsItsParentAndItsVisibleSubFoldersButAFileSystemRootHasNoParent)
{
    fs::path home = Folder("home");
    Folder("home/.cache");
    Folder("home/.local");
    explorer->roots = {home.string()};
    Open();
    EXPECT_THAT(Labels(), ElementsAre("..")) << "only hidden folders";
    Folder("home/Games");
    Folder("home/Arcade");
    // The new folders were made after the listing, and clicking the folder already shown does
    // nothing, so the test goes down into one and back up to get a fresh list.
    locator->ClickPathButton((home / "Games").string());
    locator->ClickPathButton(home.string());
    // The names come out sorted: Games was created before Arcade.
    EXPECT_THAT(Labels(), ElementsAre("..", "Arcade", "Games"));
    EXPECT_EQ(locator->Buttons()[0]->GetPath(), home.parent_path().string());
    locator->ClickPathButton("/");
    EXPECT_NE(Labels().front(), "..");
}

TEST_F(Locator, CountsTheSupportedSetsOfTheFolderAndFocusesConfirmATenthOfASecondLater)
{
    RomList all;
    RomDefinitions::PopulateRomList(all);
    KestrelTest::RomFolderGenerator roms(Folder("home/roms"));
    // Puts 245 supported sets into home/roms; home itself holds none, so the count starts at 0
    // there.
    roms.AddArchives(KestrelTest::RomFolderGenerator::Spread(all.RomNameList(), 245));
    explorer->roots = {Folder("home").string()};
    Open();
    // Clears the focus, so that the check below sees it set by the delayed step and not left from
    // the opening.
    Oak::EventSystem::Current().SetSelected(nullptr);
    EXPECT_EQ(TextOf("Count"), "Locate Roms Folder: 0 / 1771");
    EXPECT_FALSE(confirm->IsInteractable());
    RunSeconds(0.15);
    ASSERT_NE(Oak::EventSystem::Current().GetSelected(), nullptr);
    EXPECT_EQ(Oak::EventSystem::Current().GetSelectedObject(), &locator->Buttons().front()->GetGameObject()) << "the .. button";

    // Button 0 is the parent, so 1 is the sole sub-folder, roms.
    locator->Buttons()[1]->OnClick();
    EXPECT_EQ(locator->CurrentDirectory(), roms.Folder());
    EXPECT_EQ(TextOf("Count"), "Locate Roms Folder: 245 / 1771");
    EXPECT_EQ(TextOf("Path"), roms.Folder().string());
    // The bar shows the share of supported sets found: 245 / 1771 is about 0.138.
    EXPECT_NEAR(root->Find("FillBar")->GetComponent<Oak::Image>()->GetFillAmount(), 0.138f, 0.001f);
    EXPECT_TRUE(confirm->IsInteractable());
    // At 0.05 s the delay of a tenth has not passed; the next 0.1 s brings the total to 0.15 s,
    // past it.
    RunSeconds(0.05);
    EXPECT_NE(Oak::EventSystem::Current().GetSelected(), confirm);
    RunSeconds(0.1);
    EXPECT_EQ(Oak::EventSystem::Current().GetSelected(), confirm);

    confirm->OnClick().Invoke();
    // Confirming hands the path to the ROM manager, stores it in the settings and moves the flow
    // on to the connection.
    EXPECT_EQ(RomManager::Instance().GetRomPath(), roms.Folder().string());
    EXPECT_EQ(LocalSettings::Instance().TryGetStringProperty(LocalSettingType::SettingRomPath), roms.Folder().string());
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::Connection);
}

TEST_F(Locator, ConfirmWithoutSetsAndClickingTheShownFolderDoNothing)
{
    fs::path home = Folder("home");
    Folder("home/a");
    explorer->roots = {home.string()};
    Open();
    fs::path previous = locator->PreviousDirectory();
    locator->ClickPathButton(home.string());
    // Had the click counted as a move, the previous folder would now be home itself.
    EXPECT_EQ(locator->PreviousDirectory(), previous);
    // Called directly instead of through the button, so the method's own check for an empty folder
    // is what stops it.
    locator->Confirm();
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::RomSelector);
    EXPECT_TRUE(RomManager::Instance().GetRomPath().empty());
}

TEST_F(Locator, AFolderThatCannotBeListedSendsTheScreenBackToTheFolderBeforeTheLastClick)
{
    fs::path home = Folder("home");
    fs::path media = Folder("media");
    Folder("home/sub");
    Folder("media/failing");
    explorer->roots = {home.string(), media.string()};
    Open();
    locator->ClickPathButton((home / "sub").string());
    // The drop-down moves only the current folder.
    Oak::Dropdown& roots = *root->Find("Roots")->GetComponent<Oak::Dropdown>();
    // Opening showed home, and the click moved to home/sub with home as the previous folder.
    // Choosing the second root now changes the current folder to media and leaves the previous one
    // at home.
    roots.SetValue(1);
    EXPECT_EQ(locator->CurrentDirectory(), media);
    EXPECT_EQ(locator->PreviousDirectory(), home);
    locator->ClickPathButton((media / "failing").string());
    // The click first remembers media as the folder to return to; going by the older value would
    // have led to home.
    EXPECT_EQ(locator->CurrentDirectory(), media) << "the folder shown before the click";
    EXPECT_THAT(Labels(), ElementsAre("..", "failing"));

    // A first folder that fails has nowhere to go back to and stays with what it has.
    explorer->roots = {(media / "failing").string()};
    // Gives the folder some content, so it is accepted as a root and not replaced by the safe
    // folder, although listing it throws.
    Folder("media/failing/x");
    host.Scenes().UnloadSceneAsync(*host.Scenes().GetSceneByName(RomLocatorScene::NAME));
    host.RunFrames(2);
    Oak::Scene& again = LoadScreen(RomLocatorScene::NAME + std::string("2"), [this](Oak::Scene& s) {
        RomLocatorScene::Build(s);
        Find<RomLocator>(s).SetFileExplorer(explorer);
    });
    // The old pointer referred to the unloaded screen.
    locator = &Find<RomLocator>(again);
    EXPECT_EQ(locator->CurrentDirectory(), media / "failing");
    // The parent button does not depend on the listing, so it is there even though the sub-folders
    // could not be read.
    EXPECT_THAT(Labels(), ElementsAre(".."));
}
