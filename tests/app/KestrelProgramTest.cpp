#include "tests/support/Process.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using KestrelTest::RunProgram;

TEST(KestrelProgram, HeadlessBootsIntoBootAndStopsAfterTheFramesAsked)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "15", "--data-dir", data.Path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("15 frames"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("scenes: Loader, Boot\n"), std::string::npos) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << "a one-line summary";
}

TEST(KestrelProgram, RandomInputIsAnnouncedAndTheRunCompletes)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "5", "--random-input", "--data-dir", data.Path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Random presses replace all input"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("5 frames"), std::string::npos) << result.out;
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
    EXPECT_NE(result.out.find("scenes: Loader, Boot\n"), std::string::npos) << result.out;
}
