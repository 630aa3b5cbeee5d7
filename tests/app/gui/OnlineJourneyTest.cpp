#include "tests/app/gui/ScreenJourney.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

using KestrelTest::ScreenJourney;

namespace {

constexpr int CONFIRM_X = 1036, CONFIRM_Y = 620;
constexpr int CONNECT_X = 492, CONNECT_Y = 416;
constexpr int ROOMS_TAB_X = 132, ROOMS_TAB_Y = 192;
// The first card, and the fourth (Square Duel, for two players), of the menu's grid.
constexpr int FIRST_CARD_X = 389, FIRST_CARD_Y = 282;
constexpr int FOURTH_CARD_X = 1131, FOURTH_CARD_Y = 282;
// Steps at the end that a client could still have replayed.
constexpr std::int32_t UNSETTLED_STEPS = 120;

std::map<std::int32_t, std::string> ReadHashes(const std::filesystem::path& file)
{
    std::map<std::int32_t, std::string> hashes;
    std::ifstream in(file);
    std::int32_t step = 0;
    std::string hash;
    while (in >> step >> hash) {
        hashes[step] = hash;
    }
    return hashes;
}

// A server list in `folder` that offers only `server`, over reliable UDP.
std::filesystem::path ServerList(const KestrelTest::TempFolder& folder, const KestrelTest::ServerProcess& server)
{
    std::filesystem::path servers = folder.Path() / "servers.json";
    std::ofstream(servers) << R"([{"displayName": "Test server", "pingIP": "127.0.0.1", "connectAddress": "127.0.0.1:)" << server.UdpPort()
                           << R"(", "serverType": "ReliableUdp"}])";
    return servers;
}

// The data folder, its preferences holding the player's name when one is given.
std::string DataFolder(const KestrelTest::TempFolder& data, const std::string& playerName)
{
    if (!playerName.empty()) {
        std::ofstream(data.Path() / "preferences.json") << R"({"PROFILE.PLAYER_NAME": ")" << playerName << R"("})";
    }
    return data.Path().string();
}

// One player: its own data folder, display and window.
struct Player {
    Player(const std::string& name, const std::filesystem::path& servers, const std::string& playerName = {})
        : display(1280, 720),
          journey(display.Name(), std::filesystem::current_path() / "screenshots" / ("online-" + name), KESTREL_JOURNEY_CLIENT,
                  {"--hashes", (data.Path() / "hashes.txt").string(), "--demo", "--data-dir", DataFolder(data, playerName), "--servers", servers.string()})
    {
    }

    // From the first start to the menu, connected.
    void ConnectToTheServer()
    {
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"RomLocator\"").empty()) << journey.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        journey.Click(CONFIRM_X, CONFIRM_Y);
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"ServerConnect\"").empty()) << journey.Output();
        // The first round trip, so that connecting is not refused for an unknown one.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        journey.Click(CONNECT_X, CONNECT_Y);
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"Menu\"").empty()) << journey.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    KestrelTest::TempFolder data;
    KestrelTest::VirtualDisplay display;
    ScreenJourney journey;
};

} // namespace

TEST(OnlineJourney, TwoWindowsMeetInARoomPlayTheSameGameAndGoBackWhenTheServerStops)
{
    KestrelTest::ServerProcess server;
    KestrelTest::TempFolder config;
    std::filesystem::path servers = ServerList(config, server);
    Player ann("ann", servers);
    Player bea("bea", servers);
    ASSERT_NO_FATAL_FAILURE(ann.ConnectToTheServer());
    ASSERT_NO_FATAL_FAILURE(bea.ConnectToTheServer());

    ann.journey.Click(FOURTH_CARD_X, FOURTH_CARD_Y);
    ASSERT_FALSE(ann.journey.WaitFor("Showing the screen \"Game\"").empty()) << ann.journey.Output();
    bea.journey.Click(ROOMS_TAB_X, ROOMS_TAB_Y);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ScreenJourney::Picture rooms = bea.journey.Screenshot("rooms");
    EXPECT_GT(rooms.Colours(264, 72, 240, 290), 8u) << "a room card";
    bea.journey.Click(FIRST_CARD_X, FIRST_CARD_Y);
    ASSERT_FALSE(bea.journey.WaitFor("Showing the screen \"Game\"").empty()) << bea.journey.Output();

    std::this_thread::sleep_for(std::chrono::seconds(6));
    ann.journey.Screenshot("game");
    bea.journey.Screenshot("game");
    for (Player* player : {&ann, &bea}) {
        player->journey.LeaveTheGame("in-game-menu");
        ASSERT_FALSE(player->journey.WaitFor("Showing the screen \"Menu\"").empty()) << player->journey.Output();
        ASSERT_FALSE(player->journey.WaitFor("hashes written: ").empty()) << player->journey.Output();
    }
    std::map<std::int32_t, std::string> annHashes = ReadHashes(ann.data.Path() / "hashes.txt");
    std::map<std::int32_t, std::string> beaHashes = ReadHashes(bea.data.Path() / "hashes.txt");
    ASSERT_FALSE(annHashes.empty());
    ASSERT_FALSE(beaHashes.empty());
    std::int32_t last = std::min(annHashes.rbegin()->first, beaHashes.rbegin()->first) - UNSETTLED_STEPS;
    int compared = 0;
    for (const auto& [step, hash] : beaHashes) {
        auto other = annHashes.find(step);
        if (step <= last && other != annHashes.end()) {
            EXPECT_EQ(other->second, hash) << "step " << step;
            ++compared;
        }
    }
    EXPECT_GT(compared, 120) << "two seconds of steps both ran";

    server.Stop();
    for (Player* player : {&ann, &bea}) {
        EXPECT_FALSE(player->journey.WaitFor("Showing the screen \"ServerConnect\"", std::chrono::seconds(45)).empty()) << player->journey.Output();
    }
}

namespace {

// The in-game menu's buttons, the slot strip's first two slots, the notice along the top
// and the connection screen's buttons, on the 1280x720 window.
constexpr int PRIMARY_X = 640, PRIMARY_Y = 228;
constexpr int SETTINGS_X = 640, SETTINGS_Y = 388;
constexpr int SECOND_SLOT_X = 526, SECOND_SLOT_Y = 684;
constexpr ScreenJourney::Region PRIMARY = {460, 196, 360, 64};
constexpr ScreenJourney::Region FIRST_SLOT = {188, 664, 220, 40};
constexpr ScreenJourney::Region SECOND_SLOT = {416, 664, 220, 40};
constexpr ScreenJourney::Region NOTICE = {260, 20, 760, 52};
constexpr ScreenJourney::Region CONNECTION_BUTTONS = {352, 384, 576, 64};

} // namespace

TEST(OnlineJourney, APlayerWhoWatchesInsteadIsNoticedByTheOtherAndAServerLostMidGameEndsBothGamesWithItsError)
{
    KestrelTest::ServerProcess server;
    KestrelTest::TempFolder config;
    std::filesystem::path servers = ServerList(config, server);
    Player ann("ann-watches", servers, "Ann");
    Player bea("bea-plays", servers, "Bea");
    ASSERT_NO_FATAL_FAILURE(ann.ConnectToTheServer());
    ASSERT_NO_FATAL_FAILURE(bea.ConnectToTheServer());

    // Ann opens a room for two and looks at her settings, under which the slot strip stays
    // in sight. Bea comes in watching and takes the second slot from her own strip.
    ann.journey.Click(FOURTH_CARD_X, FOURTH_CARD_Y);
    ASSERT_FALSE(ann.journey.WaitFor("Showing the screen \"Game\"").empty()) << ann.journey.Output();
    ann.journey.Key("Escape");
    ASSERT_TRUE(ann.journey.WaitForText("1-menu-playing", PRIMARY, "Watch instead")) << "a player is offered to watch";
    ann.journey.Click(SETTINGS_X, SETTINGS_Y);
    ASSERT_TRUE(ann.journey.WaitForText("2-settings-strip", FIRST_SLOT, "Ann")) << "the strip over the settings";
    bea.journey.Click(ROOMS_TAB_X, ROOMS_TAB_Y);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    bea.journey.Click(FIRST_CARD_X, FIRST_CARD_Y);
    ASSERT_FALSE(bea.journey.WaitFor("Showing the screen \"Game\"").empty()) << bea.journey.Output();
    bea.journey.Key("Escape");
    ASSERT_TRUE(bea.journey.WaitForText("1-menu-watching", PRIMARY, "Join the game")) << "a spectator is offered a slot";
    bea.journey.Click(SETTINGS_X, SETTINGS_Y);
    std::optional<ScreenJourney::Picture> strip = bea.journey.WaitForText("2-settings-strip", FIRST_SLOT, "Ann");
    ASSERT_TRUE(strip) << "the strip over the settings names the room's player";
    EXPECT_EQ(bea.journey.ReadText(*strip, SECOND_SLOT, "2-second-slot-free").find("Bea"), std::string::npos);
    bea.journey.Click(SECOND_SLOT_X, SECOND_SLOT_Y);
    ASSERT_FALSE(ann.journey.WaitFor("Bea has joined the game. Good luck!").empty()) << ann.journey.Output();
    // Each sees both players' slots.
    for (Player* player : {&ann, &bea}) {
        std::optional<ScreenJourney::Picture> both = player->journey.WaitForText("3-strip-both", SECOND_SLOT, "Bea");
        ASSERT_TRUE(both) << "the second slot is Bea's";
        EXPECT_NE(player->journey.ReadText(*both, FIRST_SLOT, "3-first-slot").find("Ann"), std::string::npos);
        // Out of the settings and the menu, back in the game.
        player->journey.Key("Escape");
        player->journey.Key("Escape");
    }

    // Ann switches to watching from her menu; Bea is told.
    ann.journey.Key("Escape");
    ASSERT_TRUE(ann.journey.WaitForText("4-menu-playing", PRIMARY, "Watch instead"));
    ann.journey.Click(PRIMARY_X, PRIMARY_Y);
    ASSERT_FALSE(bea.journey.WaitFor("Ann switched to spectator.").empty()) << bea.journey.Output();
    EXPECT_TRUE(bea.journey.WaitForText("5-notice", NOTICE, "Ann switched to spectator.", std::chrono::seconds(3))) << "the notice over Bea's game";
    EXPECT_TRUE(ann.journey.WaitForText("5-menu-watching", PRIMARY, "Join the game")) << "Ann watches now";
    ann.journey.Key("Escape");

    // The server goes in the middle of the game: each is told why the game ended, and
    // closing the dialog leads to the connection screen.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    server.Stop();
    for (Player* player : {&ann, &bea}) {
        ScreenJourney& journey = player->journey;
        ASSERT_FALSE(journey.WaitFor("Showing the error dialog: Error <1001>", std::chrono::seconds(30)).empty()) << journey.Output();
        ASSERT_TRUE(journey.WaitForErrorDialog("6-error-dialog", 1001, "Disconnected from game server.")) << journey.Output();
        journey.CloseErrorDialog();
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"ServerConnect\"").empty()) << journey.Output();
        EXPECT_TRUE(journey.WaitForText("7-connection", CONNECTION_BUTTONS, "Play offline")) << "the connection screen";
    }
}
