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

// One player: its own data folder, display and window.
struct Player {
    Player(const std::string& name, const std::filesystem::path& servers)
        : display(1280, 720),
          journey(display.Name(), std::filesystem::current_path() / "screenshots" / ("online-" + name), KESTREL_JOURNEY_CLIENT,
                  {"--hashes", (data.Path() / "hashes.txt").string(), "--demo", "--data-dir", data.Path().string(), "--servers", servers.string()})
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
    std::filesystem::path servers = config.Path() / "servers.json";
    std::ofstream(servers) << R"([{"displayName": "Test server", "pingIP": "127.0.0.1", "connectAddress": "127.0.0.1:)" << server.UdpPort()
                           << R"(", "serverType": "ReliableUdp"}])";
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
