/*
 * Runs the built program as a child process and judges it by its exit status, standard output and
 * standard error. Tests that boot it give it a temporary data folder of their own, so settings,
 * recordings and demo games don't pass from one test to another. Status 0 is a completed run, 1 a
 * replay that differs or a window that cannot open, and 2 a command line, core or recording that
 * cannot be used. The replay test also reads the recording back and writes altered copies of it
 * for the program to play.
 */
#include "cores/demo/DemoCoreLocation.h"
#include "netplay/ReplayReader.h"
#include "netplay/ReplayWriter.h"
#include "tests/support/Process.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

using KestrelTest::RunProgram;

namespace {

// A data folder whose ROM folder setting names a folder holding one supported set.
void KeepOneRomSet(const std::filesystem::path& data)
{
    std::filesystem::create_directories(data / "roms");
    // Not a real archive: the runs that use this folder boot past the ROM check without starting
    // this set. The temporary stream closes at the end of the statement, so the file is complete
    // before the program starts.
    std::ofstream(data / "roms" / "sf2.zip") << "not really";
    // string() is needed here, because a path streamed directly adds quotes of its own.
    std::ofstream(data / "preferences.json") << R"({"SETTINGS.ROM_PATH": ")" << (data / "roms").string() << R"("})";
}

// Bits of a player's input word, numbered as libretro numbers its joypad buttons: left is 6
// (0x40), right is 7 (0x80).
constexpr std::uint16_t LEFT = 1 << 6;
constexpr std::uint16_t RIGHT = 1 << 7;

// The recordings in a data folder's replay folder.
std::vector<std::filesystem::path> Recordings(const std::filesystem::path& data)
{
    std::vector<std::filesystem::path> files;
    // Throws when the folder does not exist, which fails the calling test. The order of the
    // entries is unspecified, so a caller must check the count before it relies on an index.
    for (const auto& entry : std::filesystem::directory_iterator(data / "replays")) {
        files.push_back(entry.path());
    }
    return files;
}

// The recording again, with player 1 pushing the other way from `changedStep` up to the
// next hashed step when one is given. Pushing the other way only briefly can leave no
// trace: a hazard that hits the player in both games puts it back in the same corner.
std::filesystem::path Rewrite(const ReplayReader::Replay& replay, const std::filesystem::path& folder,
                              std::optional<std::int32_t> changedStep)
{
    // The copy keeps the recording's game description, including the core file it names.
    std::unique_ptr<ReplayWriter> writer = ReplayWriter::Create(folder, replay.game);
    for (const ReplayReader::Segment& segment : replay.segments) {
        writer->Start(segment.firstStep, segment.state);
        std::size_t hash = 0;
        for (std::int32_t step = segment.firstStep; step < segment.EndStep(); ++step) {
            // A step's hash is written before its input. The index only moves forward, so this
            // relies on the hashes being in step order. They are copied as recorded even when the
            // input changes, which is what makes the altered replay differ.
            for (; hash < segment.hashes.size() && segment.hashes[hash].first == step; ++hash) {
                writer->Hash(step, segment.hashes[hash].second);
            }
            // Steps count on from the segment's first step, while the vector starts at 0.
            ReplayFormat::Words words = segment.steps[std::size_t(step - segment.firstStep)];
            // With changedStep 100 the end is (100 / 60 + 1) * 60 = 120, so steps 100 to 119 are
            // altered and the hash at step 120 is the first to see it.
            if (changedStep && step >= *changedStep && step < (*changedStep / 60 + 1) * 60) {
                // Replaces the whole word, other buttons included. A word with right held becomes
                // left and any other becomes right, so each altered step differs from the recorded
                // one.
                words[0] = words[0] & RIGHT ? LEFT : RIGHT;
            }
            writer->Step(step, words);
        }
    }
    // Finished before the path is handed out, as the caller has the program read the file at once.
    writer->Finish();
    return writer->File();
}

// Plays a recording and returns both output streams joined, so callers can search for a message
// without knowing which stream carries it. A wrong status is reported but does not stop the test.
std::string Replay(const std::filesystem::path& file, const std::filesystem::path& data, int expectedStatus)
{
    auto result = RunProgram(KESTREL_PROGRAM, {"--replay", file.string(), "--headless", "--fast", "--data-dir", data.string()});
    EXPECT_EQ(result.status, expectedStatus) << result.out << result.err;
    return result.out + result.err;
}

} // namespace

TEST(KestrelProgram, AnOfflineGameIsRecordedAndItsReplayMatchesDivergesOrEndsEarlyAsTheFileSays)
{
    KestrelTest::TempFolder data;
    // Random presses give the recording input that moves the player; without them there would be
    // little to alter later.
    auto played = RunProgram(KESTREL_PROGRAM, {"--headless", "--fast", "--frames", "400", "--random-input", "--data-dir", data.Path().string()});
    ASSERT_EQ(played.status, 0) << played.err;
    std::vector<std::filesystem::path> recordings = Recordings(data.Path());
    // Must stop the test on failure, since the first entry is used from here on.
    ASSERT_EQ(recordings.size(), 1u);
    ReplayReader::Replay replay = ReplayReader::Read(recordings[0]);
    EXPECT_EQ(replay.game.romName, "gemrush");
    ASSERT_EQ(replay.segments.size(), 1u);
    // Some of the 400 frames pass before the game starts, so ten steps of slack are left. Hashes
    // fall on multiples of 60, and 390 steps reach six of them above zero: 60, 120 and so on to
    // 360.
    EXPECT_GE(replay.segments[0].steps.size(), 390u);
    EXPECT_GE(replay.segments[0].hashes.size(), 6u);

    std::string matched = Replay(recordings[0], data.Path(), 0);
    // The expected counts come from the file as read back, so the program must have checked each
    // step and hash in it.
    EXPECT_NE(matched.find("the replay matches the recording: " + std::to_string(replay.segments[0].steps.size()) + " steps, " +
                           std::to_string(replay.segments[0].hashes.size()) + " hashes matched"),
              std::string::npos)
        << matched;

    // The recorded input steers the game: other input from step 100 shows by the next hash.
    KestrelTest::TempFolder other;
    // The copy goes to a second folder and leaves the original as it was for the cases below.
    // Differing is status 1, apart from the 2 of a file that cannot be played through.
    std::string diverged = Replay(Rewrite(replay, other.Path(), 100), data.Path(), 1);
    EXPECT_NE(diverged.find("the replay differs from the recording at step 120"), std::string::npos) << diverged;

    std::filesystem::path cut = other.Path() / "cut.krpl";
    std::filesystem::copy_file(recordings[0], cut);
    // Keeps the first two thirds: enough to start playing, with the end missing. Multiplying
    // before dividing matters, as 2 / 3 alone would be 0 in whole numbers.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 2 / 3);
    std::string early = Replay(cut, data.Path(), 2);
    EXPECT_NE(early.find("the recording ended early, after step "), std::string::npos) << early;
    EXPECT_NE(early.find("(it was cut off)"), std::string::npos) << early;

    // The library a recording names is not loaded: only the program's own cores are.
    ReplayReader::Replay elsewhere = replay;
    elsewhere.game.coreFile = (other.Path() / "anything_libretro.so").string();
    // A working core is put at the named path, so the refusal cannot come from a missing or broken
    // library.
    std::filesystem::copy_file(KESTREL_DEMO_CORE_FILE, elsewhere.game.coreFile);
    // With no changed step the input is copied as it is, and the core's path is the only
    // difference from the recording that matched.
    std::string refused = Replay(Rewrite(elsewhere, other.Path(), std::nullopt), data.Path(), 2);
    EXPECT_NE(refused.find("Could not find the core library fbneo_libretro"), std::string::npos) << refused;

    // A file with other contents and a file that does not exist both end with status 2, but each
    // must give its own reason.
    std::ofstream(other.Path() / "notes.krpl") << "just some text";
    std::string foreign = Replay(other.Path() / "notes.krpl", data.Path(), 2);
    EXPECT_NE(foreign.find("this is not a Kestrel replay"), std::string::npos) << foreign;
    std::string missing = Replay(other.Path() / "none.krpl", data.Path(), 2);
    EXPECT_NE(missing.find("cannot read"), std::string::npos) << missing;
}

TEST(KestrelProgram, HeadlessWithoutArcadeGamesItBootsIntoTheDemoGameAndStopsAfterTheFramesAsked)
{
    KestrelTest::TempFolder data;
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "30", "--data-dir", data.Path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("30 frames"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, Game\n"), std::string::npos) << result.out;
    // Standard output carries the summary alone; messages about the run belong on standard error.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << "a one-line summary";
    // The expected text stops after "searched: " because the places listed there depend on the
    // machine.
    EXPECT_NE(result.err.find("The demo core plays the demo games in " + (data.Path() / "demo-roms").string() +
                              " (no arcade core: Could not find the core library fbneo_libretro.so; searched: "),
              std::string::npos)
        << "where it looked and that the demo plays: " << result.err;
    EXPECT_NE(result.err.find("Rom FPS is set to 60"), std::string::npos) << result.err;
    // The folder started out empty, so the run itself put the demo game there.
    EXPECT_TRUE(std::filesystem::is_regular_file(data.Path() / "demo-roms" / "gemrush.zip"));
}

TEST(KestrelProgram, WithAnArcadeCoreAndRomSetsItPlaysNoDemoUnlessAskedTo)
{
    KestrelTest::TempFolder data;
    // Without a ROM set the boot would turn to the ROM locator instead of the connection screen.
    KeepOneRomSet(data.Path());
    // Any core file stands in for the arcade core here: no game is started with it.
    std::vector<std::string> arguments = {"--headless", "--frames", "30", "--data-dir", data.Path().string(), "--core", KESTREL_DEMO_CORE_FILE};
    auto arcade = RunProgram(KESTREL_PROGRAM, arguments);
    EXPECT_EQ(arcade.status, 0) << arcade.err;
    EXPECT_NE(arcade.out.find("scenes: Loader, Boot, ServerConnect\n"), std::string::npos) << "the connection screen is next: " << arcade.out;
    EXPECT_EQ(arcade.err.find("The demo core plays"), std::string::npos) << arcade.err;
    EXPECT_NE(arcade.err.find("Showing the screen \"ServerConnect\""), std::string::npos) << arcade.err;

    // The same command and data folder again, so --demo alone accounts for the different last
    // scene.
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
    // The data folder is left empty, with no ROM setting. The core is given, so the program does
    // not fall back to the demo.
    auto result = RunProgram(KESTREL_PROGRAM, {"--headless", "--frames", "10", "--data-dir", data.Path().string(), "--core", KESTREL_DEMO_CORE_FILE});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, RomLocator\n"), std::string::npos) << result.out;
}

TEST(KestrelProgram, ACoreAskedForThatIsNotThereIsAnErrorThatNamesTheFile)
{
    KestrelTest::TempFolder data;
    std::string missing = (data.Path() / "fbneo_libretro.so").string();
    // One command line for env and the name its error must give as the source of the path. Leading
    // NAME=value arguments set variables for the program that follows. The last case adds --demo,
    // which does not excuse a named core that is missing.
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
        // Compares all of standard error, so the program may print nothing else before it gives
        // up.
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
    // The starred fields are read but not counted, so a result of 1 means that the seconds were
    // found.
    ASSERT_EQ(std::sscanf(result.out.c_str(), "kestrel %*s %*d frames in %lf s", &seconds), 1) << result.out;
    // Paced, 240 frames take four seconds at the least.
    EXPECT_LT(seconds, 4.0) << result.out;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, Game\n"), std::string::npos) << result.out;
}

TEST(KestrelProgram, ABadCommandLineExitsWithStatusTwoAndSaysWhy)
{
    // The first list spells out its type because the loop deduces the element type from it; the
    // second pair of braces then follows.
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
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(version.out.rfind("kestrel ", 0), 0u);
}

TEST(KestrelProgram, WithoutADisplayItSaysSoAndPointsToHeadless)
{
    KestrelTest::TempFolder data;
    // Removing both variables hides any X11 or Wayland display, so the test behaves the same on a
    // desktop as on a server. SDL's dummy audio driver keeps sound hardware out of the result.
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
    // A bad server list is not fatal: the program reports it, takes the bundled list and boots as
    // usual.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("The server list " + servers.string() + " is malformed: line 3: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Using the bundled server list instead"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("scenes: Loader, Boot, Game\n"), std::string::npos) << result.out;
}
