#include "cores/demo/DemoCoreLocation.h"
#include "tests/support/Process.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using KestrelTest::RunProgram;

namespace {

// A data folder whose ROM folder setting names a folder holding one supported set.
void KeepOneRomSet(const std::filesystem::path& data)
{
    std::filesystem::create_directories(data / "roms");
    std::ofstream(data / "roms" / "sf2.zip") << "not really";
    std::ofstream(data / "preferences.json") << R"({"SETTINGS.ROM_PATH": ")" << (data / "roms").string() << R"("})";
}

} // namespace

TEST(KestrelProgram, HeadlessWithoutArcadeGamesItBootsIntoTheDemoGameAndStopsAfterTheFramesAsked)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "30", "--data-dir", data.Path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("30 frames"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, Game\n"), std::string::npos) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << "a one-line summary";
    EXPECT_NE(result.err.find("The demo core plays the demo games in " + (data.Path() / "demo-roms").string() +
                              " (no arcade core: Could not find the core library fbneo_libretro.so; searched: "),
              std::string::npos)
        << "where it looked and that the demo plays: " << result.err;
    EXPECT_NE(result.err.find("Rom FPS is set to 60"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(data.Path() / "demo-roms" / "gemrush.zip"));
}

TEST(KestrelProgram, WithAnArcadeCoreAndRomSetsItPlaysNoDemoUnlessAskedTo)
{
    KestrelTest::TempFolder data;
    KeepOneRomSet(data.Path());
    // Any core file stands in for the arcade core here: no game is started with it.
    std::vector<std::string> arguments = {"--headless", "--frames", "30", "--data-dir", data.Path().string(), "--core", KESTREL_DEMO_CORE_FILE};
    auto arcade = RunProgram(KESTREL_PROGRAM, arguments);
    EXPECT_EQ(arcade.status, 0) << arcade.err;
    EXPECT_NE(arcade.out.find("scenes: Loader, Boot, ServerConnect\n"), std::string::npos) << "the connection screen is next: " << arcade.out;
    EXPECT_EQ(arcade.err.find("The demo core plays"), std::string::npos) << arcade.err;
    EXPECT_NE(arcade.err.find("Showing the screen \"ServerConnect\""), std::string::npos) << arcade.err;

    arguments.push_back("--demo");
    auto demo = RunProgram(KESTREL_PROGRAM, arguments);
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_NE(demo.out.find("scenes: Loader, Boot, Game\n"), std::string::npos) << demo.out;
    EXPECT_NE(demo.err.find("The demo core plays the demo games in " + (data.Path() / "demo-roms").string() + " (asked for with --demo)"),
              std::string::npos)
        << demo.err;
}

TEST(KestrelProgram, WithAnArcadeCoreAndNoRomSetTheFirstStartGoesToTheRomLocator)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "10", "--data-dir", data.Path().string(), "--core", KESTREL_DEMO_CORE_FILE});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, RomLocator\n"), std::string::npos) << result.out;
}

TEST(KestrelProgram, ACoreAskedForThatIsNotThereIsAnErrorThatNamesTheFile)
{
    KestrelTest::TempFolder data;
    std::string missing = (data.Path() / "fbneo_libretro.so").string();
    struct Case {
        std::vector<std::string> command;
        std::string origin;
    } cases[] = {
        {{KESTREL_PROGRAM, "--headless", "--frames", "5", "--data-dir", data.Path().string(), "--core", missing}, "--core"},
        {{"KESTREL_CORE=" + missing, KESTREL_PROGRAM, "--headless", "--frames", "5", "--data-dir", data.Path().string()}, "KESTREL_CORE"},
        {{"KESTREL_CORE=" + missing, KESTREL_PROGRAM, "--headless", "--frames", "5", "--demo", "--data-dir", data.Path().string()},
         "KESTREL_CORE"},
    };
    for (const Case& c : cases) {
        auto result = RunProgram("/usr/bin/env", c.command);
        EXPECT_EQ(result.status, 2) << c.origin;
        EXPECT_EQ(result.err, "kestrel: Could not find the core library given by " + c.origin + "; searched: " + missing + "\n");
        EXPECT_TRUE(result.out.empty()) << "no game was played: " << result.out;
    }
}

TEST(KestrelProgram, RandomInputIsAnnouncedAndTheRunCompletes)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "5", "--random-input", "--data-dir", data.Path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Random presses replace all input"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("5 frames"), std::string::npos) << result.out;
}

TEST(KestrelProgram, FastRunsTheFramesWithoutPacingThemToSixtyASecond)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--fast", "--frames", "240", "--data-dir", data.Path().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    double seconds = 0;
    ASSERT_EQ(std::sscanf(result.out.c_str(), "kestrel %*s %*d frames in %lf s", &seconds), 1) << result.out;
    // Paced, 240 frames take four seconds at the least.
    EXPECT_LT(seconds, 4.0) << result.out;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, Game\n"), std::string::npos) << result.out;
}

TEST(KestrelProgram, ABadCommandLineExitsWithStatusTwoAndSaysWhy)
{
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--nope"}, {"--frames", "zero"}}) {
        auto result = RunProgram(KESTREL_PROGRAM, arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("kestrel: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

TEST(KestrelProgram, HelpAndVersionPrintAndExitZero)
{
    auto help = RunProgram(KESTREL_PROGRAM, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    auto version = RunProgram(KESTREL_PROGRAM, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kestrel ", 0), 0u);
}

TEST(KestrelProgram, WithoutADisplayItSaysSoAndPointsToHeadless)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy", KESTREL_PROGRAM, "--frames", "5",
                                              "--data-dir", data.Path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Cannot open a window"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--headless"), std::string::npos);
}

TEST(KestrelProgram, AServerListThatCannotBeUsedIsReportedAndTheProgramStillBoots)
{
    KestrelTest::TempFolder data;
    std::filesystem::path servers = data.Path() / "broken.json";
    std::ofstream(servers) << "[\n  {\"displayName\": \"x\",\n";
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "15", "--servers", servers.string(), "--data-dir", data.Path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("The server list " + servers.string() + " is malformed: line 3: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Using the bundled server list instead"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, Game\n"), std::string::npos) << result.out;
}
