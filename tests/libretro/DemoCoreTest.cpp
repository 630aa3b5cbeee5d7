/*
 * Plays the demo core through the real host and checks that its game depends only on the game
 * file, the options and the input. Most tests start a core, run it with a CoreDriver and compare
 * lists of frame hashes: equal lists mean the same game was played, and unequal lists show that
 * one changed condition had an effect. To make that comparison fair, both runs begin from the same
 * point, reached by a reset, a reload or a restored state. The last test compares the output of
 * separate processes.
 */
#include "catalogue/DemoCatalogue.h"
#include "catalogue/ZipWriter.h"
#include "cores/demo/DemoCoreLocation.h"
#include "libretro/Core.h"
#include "libretro/CoreLocator.h"
#include "tests/libretro/CoreDriver.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using KestrelTest::CoreDriver;
using Libretro::JoypadButton;

namespace {

// Not an archive, so it brings no settings of its own; its bytes serve only to seed the game.
const std::vector<std::uint8_t> GAME = {'d', 'e', 'm', 'o', 1, 2, 3};

// Every player moves at random, so catches and hits happen.
CoreDriver::InputScript Players(std::uint32_t seed)
{
    return CoreDriver::RandomScript(seed);
}

class DemoCoreTest : public testing::Test {
protected:
    // Static so that it can initialize the core member and also serve the tests that create
    // further hosts.
    static Libretro::LibretroDirs Dirs()
    {
        Libretro::LibretroDirs dirs;
        dirs.m_libRetroPath = KESTREL_DEMO_CORE_FILE;
        return dirs;
    }

    // Options are set after Initialize and before LoadGame, so that they are in force when the
    // game starts. The ASSERT leaves only this function when it fails, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Start(std::vector<std::pair<std::string, std::string>> options = {}, const std::vector<std::uint8_t>& game = GAME)
    {
        core.Initialize();
        for (const auto& [key, value] : options) {
            core.Variables.Set(key, value);
        }
        core.LoadGame(game);
        ASSERT_TRUE(core.IsGameLoaded());
    }

    Libretro::Core core{Dirs()};
};

} // namespace

TEST_F(DemoCoreTest, DeclaresItselfItsOptionsAndItsButtons)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(core.Info->Name, "Kestrel Demo");
    EXPECT_FALSE(core.Info->RequiresFullGamePath);
    EXPECT_EQ(core.Variables.GetValidVariables(),
              (std::vector<std::string>{"kestrel_demo_hazard_speed", "kestrel_demo_orientation", "kestrel_demo_pixel_format",
                                        "kestrel_demo_state_size"}));
    EXPECT_EQ(core.Variables.Get("kestrel_demo_state_size"), "256");
    EXPECT_EQ(core.Screen.Width, 320);
    EXPECT_EQ(core.Screen.Height, 224);
    EXPECT_EQ(core.Screen.PixelFormat, Libretro::PixelFormat::XRGB8888);
    EXPECT_EQ(core.Screen.Rotation(), 0);
    EXPECT_DOUBLE_EQ(core.Timing.FPS, 60.0);
    EXPECT_DOUBLE_EQ(core.Timing.SampleRate, 48000.0);
    // The option counts in units of 1024 bytes, so "256" gives 262144.
    EXPECT_EQ(core.GetSerializationSize(), 256 * 1024);
    EXPECT_EQ(core.GetJoypadDescription(0, JoypadButton::Up), "P1 Up");
    EXPECT_EQ(core.GetJoypadDescription(3, JoypadButton::A), "P4 Dash");
    EXPECT_EQ(core.GetJoypadDescription(0, JoypadButton::Select), "");
}

TEST_F(DemoCoreTest, PlaysWithPictureAndSoundThatFollowTheFourPlayers)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CoreDriver driver(core);
    std::vector<CoreDriver::Frame> frames = driver.Run(600, Players(1));
    EXPECT_EQ(driver.PicturesDelivered(), 600);
    // 48000 sound frames a second at 60 pictures a second make 800 for each picture, silent ones
    // included.
    EXPECT_EQ(driver.SoundFramesDelivered(), 600u * 800u);
    // XRGB8888 takes 4 bytes a pixel, and the rows carry no padding.
    EXPECT_EQ(driver.LastPicture().size(), 224u * 320u * 4u);
    EXPECT_EQ(driver.InputQueries(), 600 * 4 * 5) << "five buttons of four players each frame";
    std::set<std::uint64_t> pictures;
    std::set<std::uint64_t> sounds;
    for (const CoreDriver::Frame& frame : frames) {
        pictures.insert(frame.picture);
        sounds.insert(frame.sound);
    }
    // The set keeps distinct hashes, so more than 500 of the 600 pictures must differ from one
    // another; a frozen picture would leave just one.
    EXPECT_GT(pictures.size(), 500u);
    EXPECT_GT(sounds.size(), 5u) << "tones for catches and hits, silence between";

    // Player 2 alone moving changes the game; nobody moving leaves it to the hazards.
    core.ResetGame();
    // The baseline: 30 frames from a reset with no button held. The two runs below also start from
    // a reset, so only their input can set them apart.
    std::vector<CoreDriver::Frame> still = driver.Run(30, CoreDriver::Hold(0));
    core.ResetGame();
    // Port 1 is the second player, and bit 6 is Left on libretro's joypad.
    std::vector<CoreDriver::Frame> second = driver.Run(30, [](int, int port) -> std::uint16_t { return port == 1 ? 1 << 6 : 0; });
    EXPECT_NE(second, still);
    // The script still holds Left on port 1 in the next run, but with no device there the frames
    // must match the baseline.
    core.SetDevice(1, Libretro::DeviceType::None);
    core.ResetGame();
    EXPECT_EQ(driver.Run(30, [](int, int port) -> std::uint16_t { return port == 1 ? 1 << 6 : 0; }), still)
        << "no joypad on the port, no input from it";
}

TEST_F(DemoCoreTest, ARestoredStateReplaysTheSameFramesAndSound)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CoreDriver driver(core);
    driver.Run(120, Players(1));
    std::vector<std::uint8_t> state = driver.Save();
    std::vector<CoreDriver::Frame> first = driver.Run(60, Players(2));
    std::vector<std::uint8_t> after = driver.Save();
    driver.Load(state);
    // The script counts frames from the start of each Run, so the same seed gives the same input
    // again after the state is restored.
    EXPECT_EQ(driver.Run(60, Players(2)), first);
    // The states are compared too, which catches a difference that has not yet reached the picture
    // or the sound.
    EXPECT_EQ(driver.Save(), after);
    driver.Load(state);
    // The counterpart: other input from the same state must give other frames, or the equality
    // above would prove little.
    EXPECT_NE(driver.Run(60, Players(3)), first);
}

TEST_F(DemoCoreTest, RefusesADamagedOrShortState)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CoreDriver driver(core);
    driver.Run(10, Players(1));
    std::vector<std::uint8_t> state = driver.Save();
    // Positions at the start, near it, in the middle and at the very end, so the core's check has
    // to cover the whole state and not just a header.
    for (std::size_t at : {std::size_t(0), std::size_t(20), state.size() / 2, state.size() - 1}) {
        std::vector<std::uint8_t> damaged = state;
        // Flips a single bit, the smallest damage there is.
        damaged[at] ^= 0x40;
        EXPECT_FALSE(core.Unserialize(damaged)) << at;
    }
    std::vector<std::uint8_t> shorter(state.begin(), state.end() - 1);
    EXPECT_FALSE(core.Unserialize(shorter));
    std::vector<std::uint8_t> longer = state;
    // Bytes beyond the state are ignored, so a longer buffer is accepted where one that is a byte
    // short is not.
    longer.push_back(0);
    EXPECT_TRUE(core.Unserialize(longer));
}

TEST_F(DemoCoreTest, OptionsChooseTheFormatTheOrientationAndTheStateSize)
{
    ASSERT_NO_FATAL_FAILURE(Start({{"kestrel_demo_pixel_format", "rgb565"},
                                   {"kestrel_demo_orientation", "vertical"},
                                   {"kestrel_demo_state_size", "64"}}));
    EXPECT_EQ(core.Screen.PixelFormat, Libretro::PixelFormat::RGB565);
    EXPECT_EQ(core.Screen.rotation, 1);
    EXPECT_EQ(core.Screen.Rotation(), 90);
    EXPECT_EQ(core.GetSerializationSize(), 64 * 1024);
    CoreDriver driver(core);
    driver.Run(2, Players(1));
    // 320 pixels of 2 bytes each make rows of 640 bytes, half the pitch of the default format.
    EXPECT_EQ(core.Screen.DataPitch, 640);
    EXPECT_EQ(driver.LastPicture().size(), 224u * 640u);
}

TEST_F(DemoCoreTest, AnOptionChangedWhileRunningChangesTheGame)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CoreDriver driver(core);
    driver.Run(60, Players(1));
    std::vector<std::uint8_t> state = driver.Save();
    std::vector<CoreDriver::Frame> normal = driver.Run(60, Players(2));
    driver.Load(state);
    // Changed with the game loaded and no reload. State and script are the same as for the normal
    // run, so the speed alone accounts for the difference.
    core.Variables.Set("kestrel_demo_hazard_speed", "fast");
    std::vector<CoreDriver::Frame> fast = driver.Run(60, Players(2));
    EXPECT_NE(fast, normal);
    EXPECT_EQ(core.GetSerializationSize(), 256 * 1024) << "the state size holds while the game runs";
}

TEST_F(DemoCoreTest, TheGameFileSeedsTheGame)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CoreDriver driver(core);
    // No button is held, so nothing but the file can make the runs differ.
    std::vector<CoreDriver::Frame> first = driver.Run(5, CoreDriver::Hold(0));
    // Needed before each new load, since loading bytes over a loaded game raises an error.
    core.UnloadGame();
    core.LoadGame(std::vector<std::uint8_t>{'o', 't', 'h', 'e', 'r'});
    EXPECT_NE(driver.Run(5, CoreDriver::Hold(0)), first);
    core.UnloadGame();
    core.LoadGame(GAME);
    EXPECT_EQ(driver.Run(5, CoreDriver::Hold(0)), first);
    core.UnloadGame();
    core.LoadGame(std::vector<std::uint8_t>{});
    EXPECT_TRUE(core.IsGameLoaded()) << "any file, even an empty one";
}

TEST_F(DemoCoreTest, AGameArchiveCarriesSettingsThatWinOverTheOptions)
{
    ZipWriter withoutSettings;
    // The text would turn the screen, but it sits in a member of another name, so the core must
    // ignore it and the expected rotation is 0.
    withoutSettings.Add("README.txt", "kestrel_demo_orientation=vertical\n");
    const DemoCatalogue::Game& prism = DemoCatalogue::Games()[2];
    // The case relies on this entry being vertical, so a reordered catalogue stops the test here
    // and not with a puzzling rotation further down.
    ASSERT_EQ(prism.orientation, "vertical");
    std::vector<std::uint8_t> prismArchive = DemoCatalogue::Archive(prism);
    // A zip file keeps its directory at the end, so the first 40 bytes cannot be read as an
    // archive. The file must still load, like any other game file.
    std::vector<std::uint8_t> truncated(prismArchive.begin(), prismArchive.begin() + 40);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> game;
        int rotation;
    } cases[] = {
        {"the archive's own vertical orientation", prismArchive, 1},
        {"an archive without the settings member", withoutSettings.Finish(), 0},
        {"a cut-off archive", truncated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's own core is never initialized here, which leaves the library free. Each
        // fresh host gives it up again at the end of its turn.
        Libretro::Core fresh(Dirs());
        fresh.Initialize();
        // The option asks for the opposite, so a rotation of 1 can come only from the archive.
        fresh.Variables.Set("kestrel_demo_orientation", "horizontal");
        fresh.LoadGame(c.game);
        ASSERT_TRUE(fresh.IsGameLoaded());
        EXPECT_EQ(fresh.Screen.rotation, c.rotation);
    }
}

TEST_F(DemoCoreTest, TheDemoGamesPlayDifferentGames)
{
    std::set<std::uint64_t> games;
    for (const DemoCatalogue::Game& game : DemoCatalogue::Games()) {
        Libretro::Core fresh(Dirs());
        fresh.Initialize();
        fresh.LoadGame(DemoCatalogue::Archive(game));
        ASSERT_TRUE(fresh.IsGameLoaded());
        CoreDriver driver(fresh);
        // Keeps the picture hash of the fifth frame, reached without input. Two games that looked
        // alike at that point would share one entry and make the set smaller than the catalogue.
        games.insert(driver.Run(5, CoreDriver::Hold(0)).back().picture);
    }
    EXPECT_EQ(games.size(), DemoCatalogue::Games().size());
}

TEST(DemoCoreLocation, TheBuildPutsItInCoresBesideTheProgramUnderItsLibraryName)
{
    std::filesystem::path file = KESTREL_DEMO_CORE_FILE;
    // The constant holds the library's name without its ending, so ".so" is added for the
    // comparison.
    EXPECT_EQ(file.filename(), std::string(Libretro::Native::DEMO_CORE_PATH).append(".so"));
    EXPECT_EQ(file.parent_path().filename(), Libretro::CoreLocator::CORES_FOLDER);
    EXPECT_TRUE(std::filesystem::exists(file.parent_path().parent_path() / "kestrel"));
    Libretro::CoreLocator::Places places;
    // The search is given just this one folder, so a match must come from there.
    places.folders = {file.parent_path()};
    EXPECT_EQ(Libretro::CoreLocator::Find(Libretro::Native::DEMO_CORE_PATH, places), file);
}

TEST(DemoCoreProcesses, TheSameScriptGivesTheSameGameInEveryProcess)
{
    // The arguments are the number of frames and the script seed. Each run is a process of its
    // own, so a game that depended on memory addresses or leftover data could print a different
    // line.
    auto first = KestrelTest::RunProgram(DEMO_CORE_RUN, {"600", "7"});
    auto second = KestrelTest::RunProgram(DEMO_CORE_RUN, {"600", "7"});
    auto other = KestrelTest::RunProgram(DEMO_CORE_RUN, {"600", "8"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.out, testing::StartsWith("state "));
    EXPECT_EQ(second.out, first.out);
    EXPECT_NE(other.out, first.out);
    // The same on every machine and build: the game uses no floating point, clock or
    // uninitialised memory. A deliberate change to the game changes this line.
    EXPECT_EQ(first.out, "state b29de477be8c3af9 pictures 4ca689eb7f415c04 sound c930e0122811989b\n");
}
