/*
 * Runs the main menu screen against generated game folders and made-up server messages, and checks
 * its list, cards, top bar and the game it hands on. A test first fills the RomManager, then calls
 * Open, which boots, picks offline or online and builds the menu; the list fills over several
 * frames, so Built waits before cards are read. Server traffic is imitated by Deliver, which
 * raises the ServerManager's message event directly. Results are read from the cards' child
 * objects by name, and from the GameFlowManager, which holds the pending game and the next state.
 */
#include "catalogue/DemoCatalogue.h"
#include "catalogue/RomDefinitions.h"
#include "catalogue/RomList.h"
#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "net/ID.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/RoomList.h"
#include "scenes/MenuScene.h"
#include "tests/catalogue/RomFolderGenerator.h"
#include "tests/ui/UiFixture.h"
#include "ui/GamePictures.h"
#include "ui/MainMenu.h"
#include "ui/MenuGameEntry.h"
#include "ui/MenuGameEntryList.h"
#include "ui/SideMenuButton.h"
#include "ui/TopUIBar.h"

#include <gmock/gmock.h>

#include <fstream>

using KestrelTest::UiFixture;
using testing::ElementsAre;

namespace {

class Menu : public UiFixture {
protected:
    // The demo's five games in a folder of the test's own.
    void FindDemoGames()
    {
        RomManager::Instance().SetCatalogueSource(&DemoCatalogue::PopulateRomList);
        std::filesystem::path folder = DemoCatalogue::WriteArchives(host.DataDir());
        RomManager::Instance().SetRomPath(folder.string());
    }

    // `count` arcade sets, spread over the catalogue.
    void FindArcadeSets(std::size_t count)
    {
        // The catalogue source is left as it is here, unlike with the demo games. The names come
        // from the full arcade definitions, so the archives match sets that the manager knows.
        RomList all;
        RomDefinitions::PopulateRomList(all);
        KestrelTest::RomFolderGenerator folder(host.DataDir() / "roms");
        folder.AddArchives(KestrelTest::RomFolderGenerator::Spread(all.RomNameList(), count));
        RomManager::Instance().SetRomPath(folder.Folder().string());
    }

    void Open(bool online = false)
    {
        LoadBoot();
        // The mode is set after the boot scene and before the menu is built, so the menu already
        // starts offline. Without this call the room tab is there.
        if (!online) {
            ServerManager::Instance()->SetOfflineMode();
        }
        Oak::Scene& scene = LoadScreen(MenuScene::NAME, &MenuScene::Build);
        menu = &Find<MainMenu>(scene);
        list = &Find<MenuGameEntryList>(scene);
        root = &scene.GetRoot(0);
    }

    // Cards and pictures arrive over many frames, and a list read too early would be short. The
    // limit of 200 makes a list that never finishes fail instead of hanging.
    void Built() { ASSERT_TRUE(host.RunUntil([&] { return list->IsBuilt(); }, 200)); }

    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (MenuGameEntry* entry : list->Entries()) {
            titles.push_back(entry->GameName());
        }
        return titles;
    }

    // Looks under the scene's first root object and follows the results without checking them, so
    // the name must exist and carry a Text.
    std::string TextOf(const char* name) const { return root->Find(name)->GetComponent<Oak::Text>()->GetText(); }

    static Kestrel::RoomDefinition Room(std::int32_t id, std::string romName, std::uint8_t players)
    {
        Kestrel::RoomDefinition room;
        room.roomID = id;
        room.roomName = "Room " + std::to_string(id);
        room.romName = std::move(romName);
        room.numPlayers = players;
        return room;
    }

    void Deliver(const std::vector<std::uint8_t>& message)
    {
        // The first byte is the message's ID and is passed separately, but the span still holds
        // the whole message with that byte. A message therefore needs at least one byte. The frame
        // afterwards lets the menu react.
        ServerManager::Instance()->OnConnMessage().Invoke(message.front(), std::span<const std::uint8_t>(message));
        host.RunFrames(1);
    }

    MainMenu* menu = nullptr;
    MenuGameEntryList* list = nullptr;
    Oak::GameObject* root = nullptr;
};

// Listens to one event of the bus.
struct EventLog {
    void On(std::int32_t value) { values.push_back(value); }
    std::vector<std::int32_t> values;
};

} // namespace

TEST_F(Menu, TheStartListShowsTheFoundGamesThatPassTheFiltersInTitleOrder)
{
    FindDemoGames();
    // genres is a bit mask: -1 has every bit set and lets all genres through, 0 lets none through.
    // The other two are switches, and a game must pass all three filters. With both switches on,
    // only Prism Drop is in both the classics list and the list for several players.
    struct Case {
        std::int32_t genres;
        int classics;
        int multi;
        std::vector<std::string> titles;
    } cases[] = {
        {-1, 0, 0, {"Gem Rush", "Hazard Derby", "Prism Drop", "Square Duel", "Star Sweep"}},
        {-1, 0, 1, {"Hazard Derby", "Prism Drop", "Square Duel", "Star Sweep"}},
        {-1, 1, 0, {"Gem Rush", "Prism Drop"}},
        {-1, 1, 1, {"Prism Drop"}},
        {static_cast<std::int32_t>(FilterCategories::ShootEmUp) | static_cast<std::int32_t>(FilterCategories::Maze), 0, 0, {"Gem Rush", "Star Sweep"}},
        {0, 0, 0, {}},
    };
    Open();
    for (const Case& c : cases) {
        LocalSettings::Instance().SetIntProperty(LocalSettingType::FilterGenre, c.genres);
        LocalSettings::Instance().SetIntProperty(LocalSettingType::FilterClassics, c.classics);
        LocalSettings::Instance().SetIntProperty(LocalSettingType::FilterMulti, c.multi);
        // Storing the settings is followed by this event, which tells the open menu to build its
        // list again; the menu is not reopened between cases.
        EventManager::Instance()->TriggerEvent(EventIndex::GAME_FILTERS_CHANGED, 0);
        host.RunFrames(1);
        Built();
        EXPECT_EQ(Titles(), c.titles) << c.genres << " " << c.classics << " " << c.multi;
    }
}

TEST_F(Menu, ACardShowsItsGameAndADrawnPictureWhenThereIsNoArtwork)
{
    FindDemoGames();
    // A picture that cannot be read is as good as none.
    std::filesystem::create_directories(host.DataDir() / "art" / "GameIcons");
    std::ofstream(host.DataDir() / "art" / "GameIcons" / "starsweep.png") << "not a picture";
    Open();
    Built();
    // In title order the five are Gem Rush, Hazard Derby, Prism Drop, Square Duel and Star Sweep,
    // so entry 4 is the one with the broken picture file.
    std::vector<MenuGameEntry*> entries = list->Entries();
    ASSERT_EQ(entries.size(), 5u);
    Oak::GameObject& gemRush = entries[0]->GetGameObject();
    EXPECT_EQ(gemRush.Find("Title")->GetComponent<Oak::Text>()->GetText(), "Gem Rush");
    EXPECT_EQ(gemRush.Find("Publisher")->GetComponent<Oak::Text>()->GetText(), "Kestrel");
    EXPECT_EQ(gemRush.Find("Year")->GetComponent<Oak::Text>()->GetText(), "2026");
    EXPECT_EQ(gemRush.Find("Genre")->GetComponent<Oak::Text>()->GetText(), "Maze");
    EXPECT_EQ(gemRush.Find("Players")->GetComponent<Oak::Text>()->GetText(), "1");
    EXPECT_TRUE(gemRush.Find("PlayersIcon")->IsActiveSelf()) << "the player glyph says what the number counts";
    EXPECT_EQ(entries[2]->GetGameObject().Find("Players")->GetComponent<Oak::Text>()->GetText(), "2") << "Prism Drop";
    EXPECT_EQ(gemRush.Find("Initials")->GetComponent<Oak::Text>()->GetText(), "GR");
    // Gem Rush has no picture file and Star Sweep has an unreadable one, and both must end up with
    // the same drawn picture.
    EXPECT_EQ(entries[0]->ShownPicture(), MenuGameEntry::Picture::Drawn);
    EXPECT_EQ(entries[4]->ShownPicture(), MenuGameEntry::Picture::Drawn);
    EXPECT_TRUE(entries[4]->GetGameObject().Find("Glyph")->IsActiveSelf());
    EXPECT_FALSE(entries[4]->GetGameObject().Find("Artwork")->IsActiveSelf());
}

TEST_F(Menu, PicturesAreLookedForInTheUsersArtFolderFirstThenInTheProgramsAssets)
{
    std::filesystem::path own = host.DataDir() / "art" / "GameTitles" / "gemrush.png";
    std::filesystem::create_directories(own.parent_path());
    std::ofstream(own) << "png";
    // The file holds just three letters and is found all the same: the search goes by folder and
    // name and does not try to read the picture. The same name among the icons gives nothing, so
    // the two folders are kept apart.
    EXPECT_EQ(GamePictures::Find(GamePictures::TITLES, "gemrush"), own);
    EXPECT_EQ(GamePictures::Find(GamePictures::ICONS, "gemrush"), std::nullopt);
    for (std::string name : {"", "..", "../art/GameTitles/gemrush", "a/b"}) {
        EXPECT_EQ(GamePictures::Find(GamePictures::TITLES, name), std::nullopt) << name << ": a name from the server stays in the folder";
    }
}

TEST_F(Menu, TheFirstTwentyPicturesComeAtOnceAndCardsAHundredAFrame)
{
    FindArcadeSets(250);
    // Must be set before the menu opens, since the test counts the cards of the very first list.
    LocalSettings::Instance().SetIntProperty(LocalSettingType::FilterMulti, 1);
    Open();
    // The list was cleared in the first frame; from the next one, cards a hundred a frame.
    std::vector<std::size_t> counts;
    std::vector<std::size_t> pictured;
    for (int frame = 0; frame < 4; ++frame) {
        // Each sample is taken before the frame is run, so index 0 is the state right after Open
        // and index 3 is three frames later.
        std::vector<MenuGameEntry*> entries = list->Entries();
        counts.push_back(entries.size());
        pictured.push_back(static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](MenuGameEntry* entry) {
            return entry->ShownPicture() != MenuGameEntry::Picture::None;
        })));
        host.RunFrames(1);
    }
    // Counts the games for two or more players in the way the filter should, to know how many
    // cards to expect.
    std::size_t passing = 0;
    for (const auto& [romName, path] : RomManager::Instance().GetFoundRoms()) {
        passing += RomManager::Instance().GetRomInfo(romName)->m_maxPlayers >= 2 ? 1 : 0;
    }
    // Between 201 and 249 games have to pass. Then the third batch of cards is a partial one, and
    // the filter has left out at least one of the 250 sets.
    ASSERT_GT(passing, 200u) << "the sets of one player do not count";
    ASSERT_LT(passing, 250u);
    EXPECT_EQ(counts[0], 100u);
    EXPECT_EQ(counts[1], 200u);
    EXPECT_EQ(counts[2], passing);
    // The first twenty pictures come with the first hundred cards, and the second hundred bring
    // none. The rest start once all cards are there: one in that frame, then three a frame, giving
    // 20, 20, 21 and 24.
    EXPECT_EQ(pictured[0], 20u);
    EXPECT_EQ(pictured[1], 20u);
    EXPECT_EQ(pictured[2], 21u) << "the first deferred picture, then a pause";
    EXPECT_EQ(pictured[3], 24u) << "then three a frame";
    // At most 225 pictures are missing after the last sample. At three a frame that takes 75
    // frames, well within the limit of 200. The list must not call itself built before the last of
    // them is shown.
    Built();
    std::vector<MenuGameEntry*> entries = list->Entries();
    EXPECT_TRUE(std::all_of(entries.begin(), entries.end(), [](MenuGameEntry* entry) { return entry->ShownPicture() != MenuGameEntry::Picture::None; }));
}

TEST_F(Menu, TheTopBarCountsTheFoundSetsAgainstTheCatalogueAndSaysOffline)
{
    struct Case {
        std::size_t found;
        std::string text;
    } cases[] = {{0, "0/1771 SUPPORTED ROMS DETECTED"}, {245, "245/1771 SUPPORTED ROMS DETECTED"}};
    for (const Case& c : cases) {
        // A new manager for each case, so that no sets found earlier are counted again. With none
        // to find, the case does not even name a folder.
        RomManager::SetInstance(std::make_unique<RomManager>(std::make_shared<Oak::FileExplorer>()));
        if (c.found > 0) {
            FindArcadeSets(c.found);
        }
        Open();
        EXPECT_EQ(TextOf("SupportedRoms"), c.text);
        EXPECT_EQ(TextOf("Ping"), "Offline");
        EXPECT_THAT(TextOf("Clock"), testing::MatchesRegex("[0-2][0-9]:[0-5][0-9]"));
        // Open loads both scenes again for the next case, so both are unloaded here, and two
        // frames are run for the asynchronous unloading.
        host.Scenes().UnloadSceneAsync(*host.Scenes().GetSceneByName(MenuScene::NAME));
        host.Scenes().UnloadSceneAsync(*host.Scenes().GetSceneByName("Boot"));
        host.RunFrames(2);
    }
}

TEST_F(Menu, ClickingAGameOfflineQueuesItWithTheFlowManagerWithoutAnyServerMessage)
{
    FindDemoGames();
    Open();
    Built();
    // Entry 3 is Square Duel. The click is raised on the button itself, without a pointer event,
    // and no server message is delivered before the game is expected to be pending.
    list->Entries()[3]->GetButton()->OnClick().Invoke();
    std::optional<PendingGameInformation> game = GameFlowManager::Instance()->ConsumePendingGameData();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->m_romName, "squareduel");
    EXPECT_EQ(game->m_romPath, RomManager::Instance().GetFullRomPath("squareduel"));
    EXPECT_FALSE(game->m_online);
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::Game);
}

TEST_F(Menu, OnlineTheRoomTabShowsTheServersRoomsInItsOrderWithTheMissingSetsMarked)
{
    FindDemoGames();
    Open(true);
    ASSERT_TRUE(root->Find("JoinTab")->IsActiveSelf()) << "online, the room tab is there";
    EventLog fetched;
    // Listening starts before the first message is delivered, so the log holds the count of every
    // list sent in this test.
    EventManager::Instance()->StartListening(EventIndex::MENU_ROOM_LIST_FETCHED, IntParamEvent(&fetched, &EventLog::On));
    menu->ViewLobbiesTab();
    EXPECT_EQ(menu->GetCurrentTab(), CurrentTab::JoinOnline);
    Kestrel::RoomList rooms;
    // The demo catalogue does not have sf2. The other two come with Star Sweep first, the reverse
    // of title order, so a list sorted by title would show.
    rooms.rooms = {Room(7, "starsweep", 2), Room(3, "sf2", 1), Room(9, "gemrush", 1)};
    std::vector<std::uint8_t> bytes = rooms.Encode();
    Deliver(bytes);
    Built();
    // The event carries the number of rooms received, 3, and the menu keeps all three definitions.
    // Leaving out sf2 happens later, when the cards are made.
    EXPECT_THAT(fetched.values, ElementsAre(3));
    std::vector<Kestrel::RoomDefinition> kept = menu->RoomDefinitions();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].romName, "sf2");
    std::vector<MenuGameEntry*> entries = list->Entries();
    ASSERT_EQ(entries.size(), 2u) << "a room of a game outside the catalogue is not listed";
    EXPECT_EQ(entries[0]->RoomID(), 7);
    // On a room's card this is the players present and the most the game takes, where the start
    // list shows a single number.
    EXPECT_EQ(entries[0]->GetGameObject().Find("Players")->GetComponent<Oak::Text>()->GetText(), "2 / 3");
    EXPECT_TRUE(entries[0]->GetGameObject().Find("PlayersIcon")->IsActiveSelf());
    EXPECT_FALSE(entries[0]->GetGameObject().Find("Missing")->IsActiveSelf());
    EXPECT_TRUE(entries[0]->GetButton()->IsInteractable());
    EXPECT_EQ(entries[1]->RoomID(), 9);

    // The same rooms when Star Sweep is not in the folder.
    std::filesystem::remove(RomManager::Instance().GetFullRomPath("starsweep"));
    // The manager is sent to an empty folder and then back to the demo folder, which no longer
    // holds the removed archive. Star Sweep stays in the catalogue, so its room is still listed,
    // but marked and not clickable.
    std::filesystem::create_directories(host.DataDir() / "elsewhere");
    RomManager::Instance().RescanFolder((host.DataDir() / "elsewhere").string());
    RomManager::Instance().RescanFolder((host.DataDir() / "demo-roms").string());
    Deliver(bytes);
    Built();
    entries = list->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0]->GetGameObject().Find("Missing")->IsActiveSelf());
    EXPECT_FALSE(entries[0]->GetButton()->IsInteractable());

    // This message is nothing but its ID. It must clear both the cards and the kept definitions,
    // and it is announced as a count of 0.
    Deliver({Kestrel::ID::NoRoomsFound});
    Built();
    EXPECT_TRUE(list->Entries().empty());
    EXPECT_TRUE(menu->RoomDefinitions().empty());
    EXPECT_THAT(fetched.values, ElementsAre(3, 3, 0));
    // The log is a local object whose address was given to the event manager, so it has to be
    // taken off before the test returns. The target and method are the same as those given at the
    // start.
    EventManager::Instance()->StopListening(EventIndex::MENU_ROOM_LIST_FETCHED, IntParamEvent(&fetched, &EventLog::On));
}

TEST_F(Menu, AJoinedRoomRegistersTheNamesBothListsHaveAndStartsTheOnlineGame)
{
    FindDemoGames();
    Open(true);
    Kestrel::JoinRoomSuccess joined;
    joined.roomID = 12;
    joined.hostClientID = 4;
    joined.romName = "hazardderby";
    joined.roomStartTime = 1'000'000;
    // Slots and names are paired by position: 4 with Ann, 6 with Bea. Slot -1 is empty, so
    // "Nobody" must not be registered, and 8 has no name because the second list is shorter.
    joined.playerSlots = {4, -1, 6, 8};
    joined.playerNames = {"Ann", "Nobody", "Bea"};
    Deliver(joined.Encode());
    ServerManager& manager = *ServerManager::Instance();
    EXPECT_EQ(manager.GetClientName(4), "Ann");
    EXPECT_EQ(manager.GetClientName(6), "Bea");
    // A client without a registered name is shown by its number, and so is -1.
    EXPECT_EQ(manager.GetClientName(8), "8") << "no name for the fourth slot";
    EXPECT_EQ(manager.GetClientName(-1), "-1");
    std::optional<PendingGameInformation> game = GameFlowManager::Instance()->ConsumePendingGameData();
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->m_online);
    EXPECT_EQ(game->m_roomID, 12);
    EXPECT_EQ(game->m_romPath, RomManager::Instance().GetFullRomPath("hazardderby"));
    // The start time comes in the server's time and must be stored converted to local time.
    EXPECT_EQ(game->m_serverStartTick, manager.ServerToLocalTime(1'000'000));
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::Game);
}

TEST_F(Menu, SwitchingToTheShownTabDoesNothingAndAClosedConnectionGoesBackToTheConnectionScreen)
{
    FindDemoGames();
    Open(true);
    Built();
    // The entry's address serves as its identity: a rebuilt list would have new cards in front.
    MenuGameEntry* first = list->Entries().front();
    menu->ViewStartTab();
    // Two frames give a wrongly started rebuild the time to show itself.
    host.RunFrames(2);
    EXPECT_EQ(list->Entries().front(), first) << "not rebuilt";
    EXPECT_TRUE(root->Find("StartTab")->GetComponent<SideMenuButton>()->IsSelected());
    EXPECT_FALSE(root->Find("JoinTab")->GetComponent<SideMenuButton>()->IsSelected());
    // No frame is run after this, so the next state has to be set while the event is being
    // handled.
    ServerManager::Instance()->OnConnClosed().Invoke();
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::Connection);
}
