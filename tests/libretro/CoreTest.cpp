/*
 * Checks the host side of a libretro core, from binding the library to shutting it down, against
 * small test libraries that record which entry points were called. Most tests take a Core through
 * Initialize, LoadGame, Run or a state call and then compare the record, one line of names
 * separated by spaces, with what that step should have caused. Functions named probe_ are looked
 * up in the same library to set how it answers or to report what it was handed. Switches that
 * change the core's identity are set before Initialize, because that is when the host reads it.
 */
#include "libretro/Core.h"
#include "libretro/CoreError.h"
#include "tests/libretro/ProbeLibrary.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using Libretro::Core;
using Libretro::CoreError;
using KestrelTest::ProbeLibrary;
using testing::HasSubstr;

namespace {

// The whole record after one successful Initialize, in order. Tests compare it for equality, so an
// extra, missing or reordered call fails, and they reuse it as the baseline for "nothing more was
// called". The two literals are joined, so the space at the end of the first keeps two names
// apart.
constexpr const char* HANDOVER =
    "retro_api_version retro_get_system_info retro_set_environment retro_set_video_refresh retro_set_audio_sample "
    "retro_set_audio_sample_batch retro_set_input_poll retro_set_input_state retro_init";

// Fills in only the library path; the other members keep their defaults.
Libretro::LibretroDirs DirsFor(const std::filesystem::path& library)
{
    Libretro::LibretroDirs dirs;
    dirs.m_libRetroPath = library.string();
    return dirs;
}

// Returns the text of the CoreError that the call throws, or a marker when it returns normally, so
// a missing error shows up as a readable mismatch. Other exception types are not caught and fail
// the test, which means the type is checked along with the text.
std::string MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CoreError& error) {
        return error.what();
    }
    return "(no error)";
}

// The stream is a temporary that closes at the end of its statement, so the bytes are on file
// before the path is returned and a core opens it. Zero bytes are written too, since the string
// carries its length.
std::filesystem::path WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Members are destroyed in reverse order, so the probe outlives the core and the folder goes
// first. The core is only constructed here: each test calls Initialize itself, after setting any
// switches it needs.
class CoreTest : public testing::Test {
protected:
    ProbeLibrary probe{PROBE_LIBRETRO};
    Core core{DirsFor(PROBE_LIBRETRO)};
    KestrelTest::TempFolder folder;
};

} // namespace

TEST_F(CoreTest, InitializeReadsTheIdentityAndHandsOverTheCallbacksInOrder)
{
    // Info is empty until Initialize has read the identity, so it must be tested before it is
    // dereferenced.
    EXPECT_FALSE(core.Info);
    core.Initialize();
    EXPECT_TRUE(core.IsInitialized());
    EXPECT_EQ(probe.Calls(), HANDOVER);
    ASSERT_TRUE(core.Info);
    EXPECT_EQ(core.Info->Name, "Probe");
    EXPECT_EQ(core.Info->Version, "0.1");
    // libretro reports the extensions as one string separated by bars; the host offers them as a
    // list.
    EXPECT_EQ(core.Info->FileExtensions, (std::vector<std::string>{"zip", "7z"}));
    EXPECT_FALSE(core.Info->RequiresFullGamePath);
    EXPECT_FALSE(core.Info->AllowFrontendExtraction);
    EXPECT_EQ(core.Info->PerformanceLevel, 0);
}

TEST_F(CoreTest, ASecondInitializeFailsAndLeavesTheFirstInForce)
{
    core.Initialize();
    EXPECT_EQ(MessageOf([&] { core.Initialize(); }), "This core has already been initialized.");
    EXPECT_TRUE(core.IsInitialized());
    // An unchanged record shows that the second call was refused before it reached the library,
    // not even asking for the version again.
    EXPECT_EQ(probe.Calls(), HANDOVER);
}

TEST(CoreApiVersion, ACoreOfAnotherVersionIsRefusedBeforeAnyCallbackIsHandedOver)
{
    ProbeLibrary probe(FAULT_API_VERSION_2_LIBRETRO);
    Core core(DirsFor(FAULT_API_VERSION_2_LIBRETRO));
    EXPECT_EQ(MessageOf([&] { core.Initialize(); }), "This core is not compatible with CoreBridge (Version is not 1).");
    EXPECT_FALSE(core.IsInitialized());
    EXPECT_FALSE(core.Info);
    // The version is the first thing asked, and a mismatch ends the exchange there: no identity is
    // read and retro_init is not called.
    EXPECT_EQ(probe.Calls(), "retro_api_version");
}

TEST_F(CoreTest, NoGameLoadsBeforeInitialize)
{
    // The two forms of LoadGame differ here: a path is turned down silently, while bytes raise an
    // error. Neither reaches the library.
    core.LoadGame(WriteFile(folder.Path() / "game.zip", "x"));
    EXPECT_FALSE(core.IsGameLoaded());
    EXPECT_EQ(MessageOf([&] { core.LoadGame(std::vector<std::uint8_t>{1}); }),
              "This core does not supported the specified loading mode.");
    EXPECT_EQ(probe.Calls(), "");
}

TEST_F(CoreTest, EveryMisuseFailsWithItsMessageAndChangesNothing)
{
    core.Initialize();
    // Calls that need a loaded game, each with its message. The last row fails for another reason:
    // the probe does not offer to start without a game unless probe_set_support_no_game is
    // switched on.
    const std::pair<std::function<void()>, std::string> withoutGame[] = {
        {[&] { core.Run(); }, "You cannot run a game if no game is loaded."},
        {[&] { core.ResetGame(); }, "You cannot reset a game if no game is loaded."},
        {[&] { core.GetRegionOfLoadedGame(); }, "You cannot get the region of a game if no game is loaded."},
        {[&] { core.UnloadGame(); }, "You cannot unload a game if no game is loaded."},
        {[&] { core.LoadGame(); }, "This core does not supported the specified loading mode."},
    };
    for (const auto& [call, message] : withoutGame) {
        EXPECT_EQ(MessageOf(call), message);
    }
    EXPECT_EQ(probe.Calls(), HANDOVER);

    core.LoadGame(std::vector<std::uint8_t>{1, 2, 3});
    ASSERT_TRUE(core.IsGameLoaded());
    std::string calls = probe.Calls();
    EXPECT_EQ(MessageOf([&] { core.LoadGame(std::vector<std::uint8_t>{4}); }), "You need to unload the currently loaded game.");
    // The check for a loaded game comes before the check of the loading mode: this probe could not
    // start without a game either, yet the message is about unloading.
    EXPECT_EQ(MessageOf([&] { core.LoadGame(); }), "You need to unload the currently loaded game.");
    EXPECT_EQ(probe.Calls(), calls);
}

TEST(CoreLoadingModes, AFullPathCoreRefusesBytesAndANoGameCoreStartsWithoutOne)
{
    ProbeLibrary probe(PROBE_LIBRETRO);
    // Must precede Initialize, which copies the answer into Info.
    probe.Get<void (*)(bool)>("probe_set_need_fullpath")(true);
    {
        // The inner scope ends this host before the next one starts, since a library serves one
        // running host at a time.
        Core core(DirsFor(PROBE_LIBRETRO));
        core.Initialize();
        EXPECT_TRUE(core.Info->RequiresFullGamePath);
        EXPECT_EQ(MessageOf([&] { core.LoadGame(std::vector<std::uint8_t>{1}); }),
                  "This core does not supported the specified loading mode.");
        EXPECT_FALSE(core.IsGameLoaded());
    }
    // The switch belongs to the library, which the next core shares, so it is turned back before
    // that core reads its identity.
    probe.Get<void (*)(bool)>("probe_set_need_fullpath")(false);
    probe.Get<void (*)(bool)>("probe_set_support_no_game")(true);
    Core core(DirsFor(PROBE_LIBRETRO));
    core.Initialize();
    EXPECT_TRUE(core.Info->SupportsNoGame);
    core.LoadGame();
    EXPECT_TRUE(core.IsGameLoaded());
    // EXPECT_STREQ tells a null pointer from an empty string, so this also requires the host to
    // pass real empty strings for path and meta.
    EXPECT_STREQ(probe.Get<const char* (*)()>("probe_last_game_path")(), "");
    EXPECT_STREQ(probe.Get<const char* (*)()>("probe_last_game_meta")(), "");
    EXPECT_FALSE(probe.Get<bool (*)()>("probe_last_game_had_data")());
}

TEST_F(CoreTest, LoadingAFileHandsItsBytesAndTakesTheGeometryAndTiming)
{
    core.Initialize();
    // Format and rotation are given values between Initialize and LoadGame so that the checks
    // below can tell whether loading overwrote them.
    core.Screen.PixelFormat = Libretro::PixelFormat::RGB565;
    core.Screen.rotation = 3;
    // The length is given because the second byte is zero; without it the string would end after
    // one byte.
    std::filesystem::path rom = WriteFile(folder.Path() / "game.zip", std::string("\x01\x00\x02", 3));
    core.LoadGame(rom);
    ASSERT_TRUE(core.IsGameLoaded());
    EXPECT_STREQ(probe.Get<const char* (*)()>("probe_last_game_path")(), rom.c_str());
    EXPECT_STREQ(probe.Get<const char* (*)()>("probe_last_game_meta")(), "");
    const unsigned char* data = probe.Get<const unsigned char* (*)()>("probe_last_game_data")();
    // The size is asserted first, since the next line reads three bytes through the pointer
    // whatever the size was.
    ASSERT_EQ(probe.Get<std::size_t (*)()>("probe_last_game_size")(), 3u);
    EXPECT_EQ(std::vector<unsigned char>(data, data + 3), (std::vector<unsigned char>{1, 0, 2}));

    EXPECT_EQ(core.Screen.Width, 320);
    EXPECT_EQ(core.Screen.Height, 240);
    EXPECT_EQ(core.Screen.MaxWidth, 640);
    EXPECT_EQ(core.Screen.MaxHeight, 480);
    EXPECT_FLOAT_EQ(core.Screen.AspectRatio(), 320.0f / 240.0f);
    EXPECT_EQ(core.Screen.PixelFormat, Libretro::PixelFormat::RGB565) << "set by the core, not by the load";
    EXPECT_EQ(core.Screen.rotation, 3);
    EXPECT_DOUBLE_EQ(core.Timing.FPS, 59.5);
    EXPECT_DOUBLE_EQ(core.Timing.SampleRate, 44100.0);
    EXPECT_EQ(core.GetRegionOfLoadedGame(), Libretro::VideoRegion::PAL);

    // A second load of a loaded game changes nothing and raises nothing.
    std::string calls = probe.Calls();
    // Loading by path over a loaded game returns quietly, unlike loading from bytes, which raises
    // "You need to unload the currently loaded game."
    core.LoadGame(rom);
    EXPECT_EQ(probe.Calls(), calls);
}

TEST_F(CoreTest, AFullPathCoreGetsThePathWithoutTheBytes)
{
    // Set ahead of Initialize so that the host already knows, when it loads, that the core wants
    // only the path.
    probe.Get<void (*)(bool)>("probe_set_need_fullpath")(true);
    core.Initialize();
    core.LoadGame(WriteFile(folder.Path() / "big.zip", "content"));
    EXPECT_TRUE(core.IsGameLoaded());
    EXPECT_FALSE(probe.Get<bool (*)()>("probe_last_game_had_data")());
}

TEST_F(CoreTest, AMissingFileOrARefusedLoadLeavesNoGameAndRaisesNothing)
{
    core.Initialize();
    core.LoadGame(folder.Path() / "missing.zip");
    // A folder exists but is no file, and it must be treated like the missing one.
    core.LoadGame(folder.Path());
    EXPECT_FALSE(core.IsGameLoaded());
    EXPECT_EQ(probe.Calls(), HANDOVER) << "the core is not asked about a file that is not there";

    // This is a different library, so its host can run while the fixture's core is still
    // initialized.
    ProbeLibrary refusing(FAULT_REFUSE_LOAD_LIBRETRO);
    Core other(DirsFor(FAULT_REFUSE_LOAD_LIBRETRO));
    other.Initialize();
    other.LoadGame(WriteFile(folder.Path() / "game.zip", "x"));
    EXPECT_FALSE(other.IsGameLoaded());
    EXPECT_THAT(refusing.Calls(), HasSubstr("retro_load_game"));
    // libretro allows the geometry and timing to be asked for only after a successful load, so a
    // refusal must end the sequence before that call.
    EXPECT_THAT(refusing.Calls(), testing::Not(HasSubstr("retro_get_system_av_info")));
}

TEST_F(CoreTest, StatesNeedABufferAtLeastAsLongAsTheCoreAsksAndPassTheWholeLength)
{
    core.Initialize();
    EXPECT_EQ(core.GetSerializationSize(), 0) << "no state without a game";
    std::vector<std::uint8_t> buffer(16);
    EXPECT_FALSE(core.Serialize(buffer));
    core.LoadGame(std::vector<std::uint8_t>{1});
    ASSERT_EQ(core.GetSerializationSize(), 16);

    // One byte less than the 16 the core asks for, the nearest length that must be refused.
    std::vector<std::uint8_t> shorter(15);
    EXPECT_FALSE(core.Serialize(shorter));
    EXPECT_FALSE(core.Unserialize(shorter));
    // The trailing space keeps the search from matching retro_serialize_size, which is already in
    // the record.
    EXPECT_THAT(probe.Calls(), testing::Not(HasSubstr("retro_serialize ")));
    EXPECT_THAT(probe.Calls(), testing::Not(HasSubstr("retro_unserialize")));

    std::vector<std::uint8_t> longer(40);
    EXPECT_TRUE(core.Serialize(longer));
    // The core is told the full 40 bytes of the buffer, not the 16 it asked for.
    EXPECT_EQ(probe.Get<std::size_t (*)()>("probe_last_state_length")(), 40u);
    // The probe fills its state with 0xAB, and index 15 is the last byte of its 16.
    EXPECT_EQ(longer[15], 0xAB);
    EXPECT_TRUE(core.Unserialize(longer));
    EXPECT_EQ(probe.Get<std::size_t (*)()>("probe_last_state_length")(), 40u);
}

TEST_F(CoreTest, TheBytesPastTheStateAreZeroedWhateverTheBufferHeld)
{
    core.Initialize();
    core.LoadGame(std::vector<std::uint8_t>{1});
    ASSERT_EQ(core.GetSerializationSize(), 16);
    std::vector<std::uint8_t> reused(40, 0x77);  // as an earlier, longer state left it
    ASSERT_TRUE(core.Serialize(reused));
    std::vector<std::uint8_t> expected(40, 0);
    // Bytes 0 to 15 come from the core and bytes 16 to 39 are cleared, so none of the old 0x77
    // survives. SerializeOver differs in exactly this.
    std::fill_n(expected.begin(), 16, 0xAB);
    EXPECT_EQ(reused, expected);
}

// Saves that are only loaded again, and loads, do not ask the core for its size each
// time: the size it gave last bounds the state, since a loaded game's state may only shrink.
TEST_F(CoreTest, SavesOverABufferAndLoadsAskTheSizeOnceAndLeaveTheBytesPastTheState)
{
    core.Initialize();
    // Counts whole names in the record, so retro_serialize is not counted where
    // retro_serialize_size or retro_unserialize stands, as a substring search would do.
    auto calls = [&](const std::string& entry) {
        std::istringstream all(probe.Calls());
        std::size_t count = 0;
        for (std::string call; all >> call;) {
            count += call == entry;
        }
        return count;
    };
    std::vector<std::uint8_t> reused(40, 0x77);
    EXPECT_FALSE(core.SerializeOver(reused)) << "no state without a game";
    core.LoadGame(std::vector<std::uint8_t>{1});

    std::vector<std::uint8_t> shorter(15);
    EXPECT_FALSE(core.SerializeOver(shorter));
    EXPECT_EQ(calls("retro_serialize_size"), 1u) << "asked once, when no size was known";
    EXPECT_EQ(calls("retro_serialize"), 0u);
    // Three saves and three loads all rely on the 16 learned above, so the count of size queries
    // must still be 1 afterwards.
    for (int save = 0; save < 3; ++save) {
        ASSERT_TRUE(core.SerializeOver(reused));
        ASSERT_TRUE(core.Unserialize(reused));
    }
    EXPECT_FALSE(core.Unserialize(shorter));
    EXPECT_EQ(calls("retro_serialize_size"), 1u);
    EXPECT_EQ(calls("retro_serialize"), 3u);
    // Unlike Serialize, this form leaves bytes 16 to 39 as they were, so a caller must not expect
    // zeros there.
    std::vector<std::uint8_t> expected(40, 0x77);
    std::fill_n(expected.begin(), 16, 0xAB);
    EXPECT_EQ(reused, expected);

    // A size asked for by anyone is the new bound, and a game loaded again asks anew.
    probe.Get<void (*)(std::size_t)>("probe_set_state_size")(12);
    // This query replaces the bound of 16 with 12, which is why the 15-byte buffer refused earlier
    // is accepted on the next line.
    ASSERT_EQ(core.GetSerializationSize(), 12);
    EXPECT_TRUE(core.SerializeOver(shorter));
    // The size grows back before the reload. Had the bound of 12 outlived the unload, the 15-byte
    // buffer would still pass; its refusal shows that the size was asked again. The queries add up
    // to 3: the first save, the explicit query and the save after reloading.
    probe.Get<void (*)(std::size_t)>("probe_set_state_size")(16);
    core.UnloadGame();
    core.LoadGame(std::vector<std::uint8_t>{1});
    EXPECT_FALSE(core.SerializeOver(shorter));
    EXPECT_EQ(calls("retro_serialize_size"), 3u);
}

TEST_F(CoreTest, ShutdownUnloadsBeforeStoppingAndOnlyOnce)
{
    // Shutdown on a host that never started has nothing to stop and must not try to open its
    // library, which does not exist.
    Core never(DirsFor("/nowhere/none.so"));
    EXPECT_NO_THROW(never.Shutdown());

    core.Initialize();
    core.LoadGame(std::vector<std::uint8_t>{1});
    core.Shutdown();
    EXPECT_FALSE(core.IsInitialized());
    EXPECT_FALSE(core.IsGameLoaded());
    // The game is unloaded before the core is stopped, without the caller having to call
    // UnloadGame.
    EXPECT_THAT(probe.Calls(), testing::EndsWith("retro_unload_game retro_deinit"));
    core.Shutdown();
    // A repeated stop would make the record end in "retro_deinit retro_deinit", so the same ending
    // proves that the second call added nothing.
    EXPECT_THAT(probe.Calls(), testing::EndsWith("retro_unload_game retro_deinit"));

    // Back to the constructed state: it can start again.
    core.Initialize();
    EXPECT_TRUE(core.IsInitialized());
}

TEST(CoreLifetime, DestroyingARunningHostStopsItsCore)
{
    // Declared outside the scope so that the record can still be read once the host is destroyed.
    ProbeLibrary probe(PROBE_LIBRETRO);
    {
        Core core(DirsFor(PROBE_LIBRETRO));
        core.Initialize();
        core.LoadGame(std::vector<std::uint8_t>{1});
    }
    EXPECT_THAT(probe.Calls(), testing::EndsWith("retro_unload_game retro_deinit"));
    EXPECT_EQ(Core::Instance(), nullptr);
}

TEST_F(CoreTest, SetDeviceAndResetReachTheCore)
{
    core.Initialize();
    core.SetDevice(1, Libretro::DeviceType::Joypad);
    // Checked before the load, because loading a game sends further device calls of its own.
    EXPECT_EQ(probe.Get<std::size_t (*)()>("probe_device_call_count")(), 1u);
    core.LoadGame(std::vector<std::uint8_t>{1});
    core.ResetGame();
    EXPECT_THAT(probe.Calls(), HasSubstr("retro_set_controller_port_device"));
    EXPECT_THAT(probe.Calls(), testing::EndsWith("retro_reset"));
}

TEST_F(CoreTest, ALoadedGameHasAJoypadInEveryPlayersPort)
{
    core.Initialize();
    core.LoadGame(std::vector<std::uint8_t>{1});
    // The test sets no device itself, so these calls all come from the load, one for each port.
    EXPECT_EQ(probe.Get<std::size_t (*)()>("probe_device_call_count")(), Core::JOYPAD_PORTS);
}

TEST(CoreBinding, AMissingLibraryOrEntryPointFailsTheCallNamingBoth)
{
    KestrelTest::TempFolder folder;
    const std::filesystem::path notALibrary = WriteFile(folder.Path() / "text_libretro.so", "not a library");
    // One path names no file and the other a file that is not a library; both must fail in the
    // same way, naming the path and retro_api_version, the first entry point Initialize needs.
    for (const std::filesystem::path& path : {folder.Path() / "absent_libretro.so", notALibrary}) {
        Core core(DirsFor(path));
        std::string message = MessageOf([&] { core.Initialize(); });
        EXPECT_THAT(message, HasSubstr(path.string()));
        EXPECT_THAT(message, HasSubstr("retro_api_version"));
        EXPECT_FALSE(core.IsInitialized());
    }

    // This library lacks only what Run needs here. Initialize and LoadGame succeed, so a missing
    // entry point fails the call that uses it, and the game stays loaded afterwards.
    ProbeLibrary probe(FAULT_MISSING_ENTRY_LIBRETRO);
    Core core(DirsFor(FAULT_MISSING_ENTRY_LIBRETRO));
    core.Initialize();
    core.LoadGame(std::vector<std::uint8_t>{1});
    EXPECT_EQ(MessageOf([&] { core.Run(); }),
              "The core library " + std::string(FAULT_MISSING_ENTRY_LIBRETRO) + " has no entry point retro_run");
    EXPECT_TRUE(core.IsGameLoaded());
}

TEST(CoreBinding, OneLibraryServesOneRunningHostAtATime)
{
    ProbeLibrary probe(PROBE_LIBRETRO);
    Core first(DirsFor(PROBE_LIBRETRO));
    // Two hosts may name the same library; it is Initialize that claims it and Shutdown that gives
    // it up.
    Core second(DirsFor(PROBE_LIBRETRO));
    first.Initialize();
    EXPECT_THAT(MessageOf([&] { second.Initialize(); }), HasSubstr("is already in use by another host"));
    EXPECT_FALSE(second.IsInitialized());
    first.Shutdown();
    second.Initialize();
    EXPECT_TRUE(second.IsInitialized());
}

TEST(CoreCallbacks, ReachTheHostThatCalledTheCoreAndNoOtherOrNoneOnceItIsGone)
{
    ProbeLibrary probe(PROBE_LIBRETRO);
    // Held by pointer so that the host can be destroyed partway through the test.
    auto first = std::make_unique<Core>(DirsFor(PROBE_LIBRETRO));
    first->Initialize();
    first->LoadGame(std::vector<std::uint8_t>{1});
    int firstFrames = 0;
    int secondFrames = 0;
    first->VideoFrame.Attach(&firstFrames, [&](std::span<const std::uint8_t>) { ++firstFrames; });
    {
        Core second(DirsFor("/nowhere/other.so"));
        EXPECT_EQ(Core::Instance(), &second);
        second.VideoFrame.Attach(&secondFrames, [&](std::span<const std::uint8_t>) { ++secondFrames; });
        // The second host is the newest and therefore the Instance, yet the picture goes to the
        // first: while a host is calling its core, callbacks are routed to that host.
        first->Run();
        EXPECT_EQ(firstFrames, 1);
        EXPECT_EQ(secondFrames, 0);
        // Outside any call the callbacks go to the newest host, which holds no core.
        unsigned rotation = 1;
        EXPECT_FALSE(probe.Environment(RETRO_ENVIRONMENT_SET_ROTATION, &rotation));
        EXPECT_EQ(second.Screen.rotation, 0);
    }
    // Destroying the newest host does not make the older one the Instance again, although it is
    // still alive with its game loaded. A callback outside a call then finds no host and is
    // answered with false.
    EXPECT_EQ(Core::Instance(), nullptr);
    unsigned rotation = 2;
    EXPECT_FALSE(probe.Environment(RETRO_ENVIRONMENT_SET_ROTATION, &rotation));
    EXPECT_EQ(first->Screen.rotation, 0);

    // A core calling back after it was shut down reaches nothing.
    first.reset();
    Core late(DirsFor(PROBE_LIBRETRO));
    late.Initialize();
    late.Shutdown();
    EXPECT_EQ(Core::Instance(), &late);
    EXPECT_FALSE(probe.Environment(RETRO_ENVIRONMENT_SET_ROTATION, &rotation));
    EXPECT_EQ(late.Screen.rotation, 0);
    EXPECT_EQ(probe.Get<std::int16_t (*)(unsigned, unsigned, unsigned, unsigned)>("probe_input")(0, 1, 0, 0), 0);
    // With no core running, the sound callback reports all 5 frames as taken, so a core that
    // offers the remainder again would not repeat itself forever. Input reads as 0.
    EXPECT_EQ(probe.Get<std::size_t (*)(const std::int16_t*, std::size_t)>("probe_audio_batch")(nullptr, 5), 5u);
}

TEST(CoreCallbacks, AHandlerThatThrowsIsLoggedAndTheCoreGetsAPlainAnswer)
{
    ProbeLibrary probe(PROBE_LIBRETRO);
    Core core(DirsFor(PROBE_LIBRETRO));
    core.Initialize();
    core.LoadGame(std::vector<std::uint8_t>{1});
    // The handler runs beneath the core's own code, called through a C interface, so the exception
    // has to be caught and logged in the callback before it can unwind into the core.
    core.VideoFrame.Attach(&core, [](std::span<const std::uint8_t>) { throw std::runtime_error("display gone"); });
    core.JoypadButtonStateRequest.Attach(&core, [](Libretro::JoypadEvent) -> bool { throw std::runtime_error("no pad"); });
    KestrelTest::LogCapture log;
    EXPECT_NO_THROW(core.Run());
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "display gone"), 1);
    EXPECT_EQ(probe.Get<std::int16_t (*)(unsigned, unsigned, unsigned, unsigned)>("probe_input")(0, 1, 0, 0), 0);
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "no pad"), 1);
}

TEST(CoreValues, DescriptorKeysScreenReadsAndDescriptions)
{
    EXPECT_EQ(Core::DescriptorKey(RETRO_DEVICE_JOYPAD, 0, 8, 0), "Joypad,0,8,0");
    EXPECT_EQ(Core::DescriptorKey(RETRO_DEVICE_ANALOG, 1, 0, 1), "AnalogJoypad,1,0,1");
    // A device number without a name is written as the number itself, so its key is still
    // distinct.
    EXPECT_EQ(Core::DescriptorKey(9, 1, 2, 3), "9,1,2,3");

    Libretro::Screen screen;
    screen.Width = 320;
    screen.Height = 240;
    EXPECT_FLOAT_EQ(screen.AspectRatio(), 1.3333334f);
    // A ratio set explicitly wins over the one worked out from the size, which is still 320 by
    // 240.
    screen.SetAspectRatio(0.75f);
    EXPECT_FLOAT_EQ(screen.AspectRatio(), 0.75f);
    // Indexes 0 to 3 count quarter turns, so 3 gives 270. Values outside that range mean no
    // rotation: 4 gives 0, not 360, and -1 gives 0, not -90.
    const std::pair<int, int> rotations[] = {{0, 0}, {1, 90}, {2, 180}, {3, 270}, {4, 0}, {-1, 0}};
    for (auto [index, degrees] : rotations) {
        screen.rotation = index;
        EXPECT_EQ(screen.Rotation(), degrees) << index;
    }
    // A zero height gives 0 in place of a division by zero.
    EXPECT_EQ(Libretro::Screen().AspectRatio(), 0.0f) << "no height yet";

    Core core(DirsFor("/nowhere/none.so"));
    EXPECT_EQ(core.GetJoypadDescription(0, Libretro::JoypadButton::A), "");
}
