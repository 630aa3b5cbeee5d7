#include "tests/app/gui/ScreenJourney.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

using KestrelTest::Near;
using KestrelTest::ScreenJourney;

namespace {

// Where things are on the 1280x720 window (the screens' own layout at scale 1).
constexpr int CONFIRM_X = 1036, CONFIRM_Y = 620;
constexpr int OFFLINE_X = 788, OFFLINE_Y = 416;
constexpr int FIRST_CARD_X = 389, FIRST_CARD_Y = 282;
// The settings panel's rows: the shader's value, the mute switch's box, the A binding's key.
constexpr int SHADER_VALUE_X = 520, SHADER_VALUE_Y = 220;
constexpr int MUTE_BOX_X = 178, MUTE_BOX_Y = 340;
constexpr int KEY_A_X = 520, KEY_A_Y = 220;
// Inside the touch stick's part of the screen; the first player's square at the start, and
// the rows it walks along.
constexpr int STICK_X = 300, STICK_Y = 400;
constexpr int PLAYER_X = 170, PLAYER_Y = 96;
constexpr int PLAYER_BAND_TOP = 80, PLAYER_BAND_BOTTOM = 112;
constexpr std::uint32_t ACCENT = 0xFFA62B;
// The main menu: the "All filters" button, the filter page's first switch (versus
// fighters) and its close button; the art of the fourth card and of the fifth (the first
// of the second row).
constexpr int ALL_FILTERS_X = 132, ALL_FILTERS_Y = 476;
constexpr int CLOSE_X = 1008, CLOSE_Y = 626;
constexpr int FOURTH_ART_X = 1131, FOURTH_ART_Y = 158;
constexpr int FIFTH_CARD_X = 274, FIFTH_CARD_Y = 380, CARD_WIDTH = 230, CARD_HEIGHT = 280;

void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::filesystem::path Artifacts() { return std::filesystem::current_path() / "screenshots" / "journey"; }

// The mean brightness of a region, 0 to 255.
double Brightness(const ScreenJourney::Picture& picture, int x0, int y0, int width, int height)
{
    double sum = 0.0;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            std::uint32_t rgb = picture.At(x, y);
            sum += ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
        }
    }
    return sum / (3.0 * width * height);
}

// How many pixels of a region differ between two pictures.
int Changed(const ScreenJourney::Picture& a, const ScreenJourney::Picture& b, int x0, int y0, int width, int height)
{
    int changed = 0;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            changed += Near(a.At(x, y), b.At(x, y), 24) ? 0 : 1;
        }
    }
    return changed;
}

// Pixels of the theme's accent (anti-aliased edges aside) in a region.
int AccentPixels(const ScreenJourney::Picture& picture, int x0, int y0, int width, int height)
{
    int count = 0;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            count += Near(picture.At(x, y), ACCENT, 40) ? 1 : 0;
        }
    }
    return count;
}

// The rightmost column holding `colour` within a band of rows, or -1.
int RightmostColumnOf(const ScreenJourney::Picture& picture, std::uint32_t colour, int y0, int y1)
{
    for (int x = picture.width - 1; x >= 0; --x) {
        for (int y = y0; y < y1; ++y) {
            if (Near(picture.At(x, y), colour, 20)) {
                return x;
            }
        }
    }
    return -1;
}

class InGameJourney : public testing::Test {
protected:
    // From the first start through the demo folder to the offline menu.
    void OpenMenu(ScreenJourney& journey)
    {
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"RomLocator\"").empty()) << journey.Output();
        Wait(500);
        journey.Click(CONFIRM_X, CONFIRM_Y);
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"ServerConnect\"").empty()) << journey.Output();
        Wait(500);
        journey.Click(OFFLINE_X, OFFLINE_Y);
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"Menu\"").empty()) << journey.Output();
        Wait(800);
    }

    // On into the first game.
    void StartGame(ScreenJourney& journey)
    {
        OpenMenu(journey);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
        journey.Click(FIRST_CARD_X, FIRST_CARD_Y);
        ASSERT_FALSE(journey.WaitFor("Showing the screen \"Game\"").empty()) << journey.Output();
        ASSERT_FALSE(journey.WaitFor("Rom FPS is set to 60").empty());
        Wait(800);
    }

    KestrelTest::VirtualDisplay display{1280, 720};
    KestrelTest::TempFolder data;
};

} // namespace

TEST_F(InGameJourney, TheMenuOpensTheSettingsAndControlsWhoseChangesTakeEffectAndTheMouseWorksTheStick)
{
    std::filesystem::path servers = data.Path() / "servers.json";
    std::ofstream(servers) << R"([{"displayName": "Nobody here", "pingIP": "127.0.0.1", "connectAddress": "ws://127.0.0.1:9/", "serverType": "Websockets"}])";
    ScreenJourney journey(display.Name(), Artifacts(), KESTREL_PROGRAM, {"--demo", "--data-dir", data.Path().string(), "--servers", servers.string()});
    ASSERT_NO_FATAL_FAILURE(StartGame(journey));
    ScreenJourney::Picture plain = journey.Screenshot("ig-1-game-plain");

    journey.Key("Escape");
    Wait(500);
    ScreenJourney::Picture menu = journey.Screenshot("ig-2-in-game-menu");
    EXPECT_GT(Changed(plain, menu, 440, 160, 400, 400), 20000) << "the menu over the game";
    // The focus is on the settings button, as there is no slot to take offline.
    journey.Key("Return");
    Wait(600);
    ScreenJourney::Picture settings = journey.Screenshot("ig-3-settings");
    EXPECT_LT(AccentPixels(settings, MUTE_BOX_X - 12, MUTE_BOX_Y - 12, 24, 24), 10) << "not muted yet";
    // Down to the shader, a step right (to CRT), down twice to the mute switch, switch it.
    for (const char* key : {"Down", "Right", "Down", "Down", "Return"}) {
        journey.HoldKey(key, std::chrono::milliseconds(120));
    }
    Wait(300);
    ScreenJourney::Picture changed = journey.Screenshot("ig-4-settings-changed");
    EXPECT_GT(Changed(settings, changed, SHADER_VALUE_X, SHADER_VALUE_Y - 16, 100, 32), 20) << "the shader's label";
    EXPECT_GT(AccentPixels(changed, MUTE_BOX_X - 12, MUTE_BOX_Y - 12, 24, 24), 30) << "the mute switch's check mark";

    // The menu key closes the settings (back to the in-game menu), and again the menu.
    journey.Key("Escape");
    Wait(400);
    journey.Key("Escape");
    Wait(600);
    ScreenJourney::Picture crt = journey.Screenshot("ig-5-game-crt");
    EXPECT_LT(Brightness(crt, 200, 200, 800, 400), Brightness(plain, 200, 200, 800, 400) * 0.92) << "the scanlines darken the picture";

    // A control remapped from the in-game menu: the A binding to the Z key.
    journey.Key("Escape");
    Wait(500);
    journey.Key("Down");
    journey.Key("Return");
    Wait(600);
    ScreenJourney::Picture controls = journey.Screenshot("ig-6-controls");
    journey.Key("Down");
    journey.Key("Return");
    Wait(500);
    journey.Key("z");
    Wait(500);
    ScreenJourney::Picture remapped = journey.Screenshot("ig-7-controls-remapped");
    EXPECT_GT(Changed(controls, remapped, KEY_A_X, KEY_A_Y - 16, 100, 32), 20) << "the A row shows its new key";
    journey.Key("Escape");
    Wait(600);

    // The mouse on the touch stick: the first player walks right.
    ScreenJourney::Picture before = journey.Screenshot("ig-8-before-stick");
    std::uint32_t player = plain.At(PLAYER_X, PLAYER_Y);
    int startX = RightmostColumnOf(before, player, PLAYER_BAND_TOP, PLAYER_BAND_BOTTOM);
    journey.Drag(STICK_X, STICK_Y, STICK_X + 120, STICK_Y, std::chrono::milliseconds(800));
    Wait(200);
    ScreenJourney::Picture after = journey.Screenshot("ig-9-after-stick");
    int endX = RightmostColumnOf(after, player, PLAYER_BAND_TOP, PLAYER_BAND_BOTTOM);
    EXPECT_GT(endX, startX + 60) << "from " << startX << " to " << endX;
    // The stick's base is round: its rim crosses the diagonals, and leaves the corners of
    // its square empty. A hazard of the game can pass under one corner, never all four.
    double rim = Brightness(after, STICK_X - 71, STICK_Y - 71, 8, 8);
    double corner = std::min({Brightness(after, STICK_X - 96, STICK_Y - 96, 8, 8), Brightness(after, STICK_X + 88, STICK_Y - 96, 8, 8),
                              Brightness(after, STICK_X - 96, STICK_Y + 88, 8, 8), Brightness(after, STICK_X + 88, STICK_Y + 88, 8, 8)});
    EXPECT_GT(rim, corner + 40.0) << "rim " << rim << ", darkest corner " << corner;

    // The new key drives the game: Z (now A) makes the player dash, twice as far as a walk
    // for as long. A hazard can knock the player back to its corner; then it tries again.
    bool measured = false;
    for (int attempt = 0; attempt < 3 && !measured; ++attempt) {
        ScreenJourney::Picture start = journey.Screenshot("ig-10-before-walk");
        journey.HoldKey("Right", std::chrono::milliseconds(400));
        ScreenJourney::Picture walked = journey.Screenshot("ig-11-walked");
        journey.HoldKey("Right+z", std::chrono::milliseconds(400));
        ScreenJourney::Picture dashed = journey.Screenshot("ig-12-dashed");
        int from = RightmostColumnOf(start, player, PLAYER_BAND_TOP, PLAYER_BAND_BOTTOM);
        int walk = RightmostColumnOf(walked, player, PLAYER_BAND_TOP, PLAYER_BAND_BOTTOM) - from;
        int dash = RightmostColumnOf(dashed, player, PLAYER_BAND_TOP, PLAYER_BAND_BOTTOM) - from - walk;
        if (walk <= 0 || dash <= 0) {
            continue;
        }
        measured = true;
        EXPECT_GT(walk, 40);
        EXPECT_GT(dash, walk * 3 / 2) << "walked " << walk << ", dashed " << dash;
    }
    EXPECT_TRUE(measured) << "the player was knocked back every time";
    journey.Process().Stop();
}

TEST_F(InGameJourney, AFilterSwitchedOffInTheMenusFiltersShrinksTheList)
{
    ScreenJourney journey(display.Name(), Artifacts(), KESTREL_PROGRAM, {"--demo", "--data-dir", data.Path().string()});
    ASSERT_NO_FATAL_FAILURE(OpenMenu(journey));
    ScreenJourney::Picture all = journey.Screenshot("f-1-all-games");
    std::uint32_t background = all.At(FIFTH_CARD_X + CARD_WIDTH + 40, FIFTH_CARD_Y + 100);
    std::uint32_t versusArt = all.At(FOURTH_ART_X, FOURTH_ART_Y);
    ASSERT_FALSE(Near(all.At(FIFTH_CARD_X + 20, FIFTH_CARD_Y + 20), background)) << "five games, the fifth on a second row";

    journey.Click(ALL_FILTERS_X, ALL_FILTERS_Y);
    Wait(600);
    ScreenJourney::Picture filters = journey.Screenshot("f-2-filters");
    // The focus starts on the first switch: versus fighters, off.
    journey.Key("Return");
    Wait(300);
    ScreenJourney::Picture switched = journey.Screenshot("f-3-versus-off");
    EXPECT_GT(Changed(filters, switched, 140, 130, 480, 60), 30) << "the switch shows its new state";
    journey.Click(CLOSE_X, CLOSE_Y);
    Wait(800);

    ScreenJourney::Picture fewer = journey.Screenshot("f-4-fewer-games");
    EXPECT_FALSE(Near(fewer.At(FOURTH_ART_X, FOURTH_ART_Y), versusArt, 40)) << "the versus game's card is gone from the row";
    int empty = 0;
    for (int y = FIFTH_CARD_Y; y < FIFTH_CARD_Y + CARD_HEIGHT; y += 4) {
        for (int x = FIFTH_CARD_X; x < FIFTH_CARD_X + CARD_WIDTH; x += 4) {
            empty += Near(fewer.At(x, y), background) ? 1 : 0;
        }
    }
    EXPECT_GT(empty, (CARD_WIDTH / 4) * (CARD_HEIGHT / 4) * 9 / 10) << "the second row is empty";
    journey.Process().Stop();
}
