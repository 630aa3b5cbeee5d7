/*
 * Plays two offline journeys through the program's real window: one from the first start into a
 * game and back, one into a set that fails to load. Each test prepares a display, a data folder
 * and a server list, then hands them to a ScreenJourney, which starts the program. From there it
 * clicks or presses a key, waits for the log line naming the new screen, and checks pixels or text
 * in a screenshot. The waits must follow the order of the log, as a matched line is not searched
 * again.
 */
#include "catalogue/FilterCategories.h"
#include "libretro/CoreLocator.h"
#include "tests/app/gui/ScreenJourney.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"
#include "ui/GameCardArt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using KestrelTest::Near;
using KestrelTest::ScreenJourney;

namespace {

// Where things are on the 1280x720 window, which the screens fill at their own scale.
constexpr int CONFIRM_X = 1036, CONFIRM_Y = 620;
constexpr int OFFLINE_X = 788, OFFLINE_Y = 416;
constexpr int MULTIPLAYER_TOGGLE_X = 132, MULTIPLAYER_TOGGLE_Y = 384;
// The first card's title.
constexpr ScreenJourney::Region CARD_TITLE = {274, 230, 230, 34};

// The top-left corner of card `index` of the menu's grid.
std::pair<int, int> CardCorner(int index)
{
    constexpr float GRID_X = 264.0f, GRID_Y = 72.0f, BORDER = 10.0f, CELL_W = 230.0f, CELL_H = 282.0f;
    // Four cells and three gaps share what the borders leave of 992 pixels: 992 - 20 - 920 = 52,
    // so a gap is about 17.33.
    constexpr float GAP_X = (992.0f - 2 * BORDER - 4 * CELL_W) / 3.0f, GAP_Y = 16.0f;
    // Four cards to a row, cut to whole pixels: card 0 is at (274, 82), card 1 at (521, 82), and
    // card 4 opens the second row at (274, 380).
    return {static_cast<int>(GRID_X + BORDER + (CELL_W + GAP_X) * static_cast<float>(index % 4)),
            static_cast<int>(GRID_Y + BORDER + (CELL_H + GAP_Y) * static_cast<float>(index / 4))};
}

// The colour of the drawn picture of card `index`, taken beside its glyph and initials.
std::uint32_t CardColour(const ScreenJourney::Picture& picture, int index)
{
    auto [x, y] = CardCorner(index);
    // For card 0 this is (290, 98). One pixel stands for the whole card, so it has to stay clear
    // of what is drawn over the picture.
    return picture.At(x + 16, y + 16);
}

// Asks GameCardArt for the colour instead of repeating it here, then packs it as 0xRRGGBB so that
// Near can compare it with a screenshot's pixel.
std::uint32_t GenreColour(FilterCategories category)
{
    Oak::Color color = GameCardArt::GenreColor(category);
    return KestrelTest::Rgb(color.r, color.g, color.b);
}

std::filesystem::path Artifacts()
{
    return std::filesystem::current_path() / "screenshots" / "journey";
}

} // namespace

TEST(KestrelJourney, FromTheFirstStartThroughTheDemoFolderAndOfflineMenuToAGameAndBack)
{
    // Locals are destroyed in reverse order, so the journey goes before the folder and the display
    // its program uses. Keep them declared ahead of it.
    KestrelTest::VirtualDisplay display(1280, 720);
    KestrelTest::TempFolder data;
    // A server list whose only server is not there: this journey plays offline.
    std::filesystem::path servers = data.Path() / "servers.json";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the program is started with its path.
    std::ofstream(servers) << R"([{"displayName": "Nobody here", "pingIP": "127.0.0.1", "connectAddress": "ws://127.0.0.1:9/", "serverType": "Websockets"}])";
    ScreenJourney journey(display.Name(), Artifacts(), KESTREL_PROGRAM, {"--demo", "--data-dir", data.Path().string(), "--servers", servers.string()});

    ASSERT_FALSE(journey.WaitFor("Showing the screen \"RomLocator\"").empty()) << journey.Output();
    EXPECT_FALSE(journey.FindWindow("demo core").empty()) << "the window's title says the demo core plays";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ScreenJourney::Picture locator = journey.Screenshot("1-rom-locator");
    EXPECT_GT(locator.Colours(0, 0, 1280, 720), 20u) << "more than a blank frame";
    // The demo folder comes first and holds all five games: the bar is full.
    EXPECT_TRUE(Near(locator.At(1036, 232), 0xFFA62B, 40)) << std::hex << locator.At(1036, 232);

    journey.Click(CONFIRM_X, CONFIRM_Y);
    ASSERT_FALSE(journey.WaitFor("Showing the screen \"ServerConnect\"").empty()) << journey.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ScreenJourney::Picture connect = journey.Screenshot("2-server-connect");
    EXPECT_GT(connect.Colours(320, 124, 640, 440), 10u);
    // Nobody answers: the failure panel, and the offer to start a server here.
    journey.Key("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ScreenJourney::Picture failed = journey.Screenshot("2b-no-server");
    EXPECT_TRUE(Near(failed.At(640, 560), 0xE5484D, 60)) << "the failure panel: " << std::hex << failed.At(640, 560);
    // The same point before and after the attempt: a change is what shows that something new was
    // drawn there, whatever its colour.
    EXPECT_FALSE(Near(connect.At(640, 500), failed.At(640, 500))) << "the start-server button";

    journey.Click(OFFLINE_X, OFFLINE_Y);
    ASSERT_FALSE(journey.WaitFor("Showing the screen \"Menu\"").empty()) << journey.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ScreenJourney::Picture menu = journey.Screenshot("3-menu");
    // In title order: Gem Rush, Hazard Derby, Prism Drop, Square Duel, then Star Sweep.
    FilterCategories order[] = {FilterCategories::Maze, FilterCategories::Driving, FilterCategories::Puzzle,
                                FilterCategories::VersusFighters, FilterCategories::ShootEmUp};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Near(CardColour(menu, i), GenreColour(order[i]))) << "card " << i << ": " << std::hex << CardColour(menu, i);
    }

    journey.Click(MULTIPLAYER_TOGGLE_X, MULTIPLAYER_TOGGLE_Y);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ScreenJourney::Picture filtered = journey.Screenshot("4-menu-multiplayer");
    // The filter drops the first card, so the others move up one place: Driving goes from 1 to 0
    // and ShootEmUp from 4 to 3, and place 4 must no longer show it.
    EXPECT_TRUE(Near(CardColour(filtered, 0), GenreColour(FilterCategories::Driving))) << "Gem Rush is for one player";
    EXPECT_TRUE(Near(CardColour(filtered, 3), GenreColour(FilterCategories::ShootEmUp)));
    EXPECT_FALSE(Near(CardColour(filtered, 4), GenreColour(FilterCategories::ShootEmUp))) << "four cards left";

    auto [cardX, cardY] = CardCorner(0);
    journey.Click(cardX + 115, cardY + 200);
    ASSERT_FALSE(journey.WaitFor("Showing the screen \"Game\"").empty()) << journey.Output();
    // Found only if it is logged after the "Game" line, since the search goes on from there.
    EXPECT_FALSE(journey.WaitFor("Rom FPS is set to 60").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ScreenJourney::Picture first = journey.Screenshot("5-game");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ScreenJourney::Picture later = journey.Screenshot("6-game-later");
    EXPECT_GT(first.Colours(0, 0, 1280, 720), 4u);
    // Compares all the bytes of both pictures, so a single changed pixel in the half second
    // between them is enough.
    EXPECT_NE(first.rgb, later.rgb) << "the picture moves";

    ScreenJourney::Picture paused = journey.LeaveTheGame("6b-in-game-menu");
    EXPECT_GT(paused.Colours(440, 160, 400, 400), 10u) << "the in-game menu over the game";
    std::string leaving = journey.WaitFor("Leaving the game for the menu, ");
    ASSERT_FALSE(leaving.empty()) << journey.Output();
    // The comma and space in front keep a count such as ", 10 sound samples" from matching as
    // zero.
    EXPECT_EQ(leaving.find(", 0 sound samples"), std::string::npos) << "sound was queued: " << leaving;
    // Without this, a line that gave no sample count at all would pass the check above.
    EXPECT_NE(leaving.find(" sound samples queued in all"), std::string::npos) << leaving;
    // The menu was already logged once before the game. This finds the second time, because the
    // search starts after the "Leaving the game" line.
    ASSERT_FALSE(journey.WaitFor("Showing the screen \"Menu\"").empty()) << journey.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ScreenJourney::Picture back = journey.Screenshot("7-menu-again");
    EXPECT_TRUE(Near(CardColour(back, 0), GenreColour(FilterCategories::Driving))) << "the filter holds";
    journey.Process().Stop();
}

TEST(KestrelJourney, ASetWhoseZipIsDamagedEndsItsGameWithTheLoadErrorAndClosesToTheMenu)
{
    KestrelTest::VirtualDisplay display(1280, 720);
    KestrelTest::TempFolder data;
    std::filesystem::path servers = data.Path() / "servers.json";
    std::ofstream(servers) << R"([{"displayName": "Nobody here", "pingIP": "127.0.0.1", "connectAddress": "ws://127.0.0.1:9/", "serverType": "Websockets"}])";
    // A set of the arcade catalogue whose archive is no zip at all, for a real core.
    std::filesystem::create_directories(data.Path() / "roms");
    // Begins with the four bytes of a zip entry's header, followed by plain text. The space also
    // ends the \x04 escape: a "c" right after it would be read as another hex digit.
    std::ofstream(data.Path() / "roms" / "sf2.zip") << "PK\x03\x04 cut off after its first bytes";
    // Uses string() because streaming a path directly would add quotes of its own inside the JSON
    // string.
    std::ofstream(data.Path() / "preferences.json") << R"({"SETTINGS.ROM_PATH": ")" << (data.Path() / "roms").string() << R"("})";
    Libretro::CoreLocator::Places places;
    places.folders = Libretro::CoreLocator::SystemFolders();
    std::filesystem::path core = Libretro::CoreLocator::Find("nestopia_libretro", places);
    ASSERT_FALSE(core.empty()) << "Debian's nestopia core";
    ScreenJourney journey(display.Name(), Artifacts() / "damaged", KESTREL_PROGRAM,
                          {"--core", core.string(), "--data-dir", data.Path().string(), "--servers", servers.string()});

    // The first screen awaited is the connection screen, not the RomLocator of the demo journey:
    // the preferences above already name the rom folder.
    ASSERT_FALSE(journey.WaitFor("Showing the screen \"ServerConnect\"").empty()) << journey.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    journey.Click(OFFLINE_X, OFFLINE_Y);
    ASSERT_FALSE(journey.WaitFor("Showing the screen \"Menu\"").empty()) << journey.Output();
    // Reads until the title appears instead of sleeping for a fixed time. The region spans the
    // width of card 0 and starts 148 pixels below its top.
    ASSERT_TRUE(journey.WaitForText("1-menu", CARD_TITLE, "Street Fighter")) << "the menu lists the set";
    auto [cardX, cardY] = CardCorner(0);
    journey.Click(cardX + 115, cardY + 200);
    // The log has to be asked before the picture: each screenshot moves the search past its own
    // log line, and an error line before that could no longer be found.
    ASSERT_FALSE(journey.WaitFor("Showing the error dialog: Error <3005>").empty()) << journey.Output();
    ASSERT_TRUE(journey.WaitForErrorDialog("2-error-dialog", 3005, "Error loading rom")) << "its title and message";
    journey.CloseErrorDialog();
    ASSERT_FALSE(journey.WaitFor("Showing the screen \"Menu\"").empty()) << journey.Output();
    EXPECT_TRUE(journey.WaitForText("3-menu-again", CARD_TITLE, "Street Fighter")) << "back in the menu";
    journey.Process().Stop();
}
