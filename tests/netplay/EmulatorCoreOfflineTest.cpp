/*
 * Plays offline games on a headless host, frame by frame, and checks what the frame loop leaves
 * behind. StartOffline queues a game with the flow manager and runs two frames, the second of
 * which makes the game screen and runs step 0, so a test picks up with step 1 as the next to run.
 * From there RunFrames drives steps, input and scene changes alike, so an effect that needs a
 * scene to load or unload shows after further frames. Failures and exits are seen through the flow
 * manager, the scene load counts and the captured log.
 */
#include "engine/Analytics.h"
#include "engine/Application.h"
#include "engine/AudioSource.h"
#include "engine/KeyCode.h"
#include "engine/headless/TestHost.h"
#include "input/ELibRetroChannel.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"
#include "shell/LocalSettings.h"
#include "tests/netplay/GameFixture.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using KestrelTest::GameFixture;
using testing::AllOf;
using testing::HasSubstr;

namespace {

constexpr std::uint16_t B = Bits(ELibRetroChannel::B);
constexpr int B_BUTTON = static_cast<int>(Oak::KeyCode::JoystickButton0);

class Offline : public GameFixture {};

} // namespace

TEST_F(Offline, TheFirstFrameStartsTheGameAndRunsStepZeroThenOneStepRunsPerFrame)
{
    KestrelTest::LogCapture log;
    EmulatorCore& game = StartOffline(rom);
    EXPECT_EQ(game.GetState(), GameState::STARTED);
    // GetActualStep names the next step to run, not the last one run: 1 once step 0 is done, and 6
    // after five more frames.
    EXPECT_EQ(game.GetActualStep(), 1);
    EXPECT_EQ(game.GetRomName(), "demo");
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "Rom FPS is set to 60, we're using 60"), 1);
    EXPECT_EQ(Oak::Application::TargetFrameRate(), EmulatorCore::RENDER_FPS);
    EXPECT_TRUE(Oak::Application::RunInBackground());
    EXPECT_EQ(Oak::Application::GetSleepTimeout(), Oak::SleepTimeout::NeverSleep);
    host.RunFrames(5);
    EXPECT_EQ(game.GetActualStep(), 6);
    EXPECT_EQ(game.GetExpectedStep(), 7);
    EXPECT_FALSE(Flow().HasPendingGame()) << "taken once, at creation";
}

TEST_F(Offline, InputHeldInAFrameAppliesTwoStepsAfterTheStepThatFrameRuns)
{
    EmulatorCore& game = StartOffline(rom);
    host.RunFrames(3);
    // Read before the frame, this is the step the coming frame will run. From 1, three frames
    // bring it to 4, so the press posted now counts from step 6 and is still absent at step 5.
    std::int32_t running = game.GetActualStep();
    host.Backend().Post(Oak::PlatformEvent::KeyDown(B_BUTTON));
    host.RunFrames(1);
    InputStack& stack = *game.GetInputStack();
    EXPECT_FALSE(stack.QueryInput(running + 1, 0, 0));
    EXPECT_TRUE(stack.QueryInput(running + 2, 0, 0));
}

TEST_F(Offline, TheDirectionsStandInForTheStickAndOppositeOnesCancel)
{
    EmulatorCore& game = StartOffline(rom);
    auto stick = [&](Libretro::ThumbStickDirection direction) {
        Libretro::AnalogJoypadEvent e;
        e.m_port = 0;
        e.m_direction = direction;
        return game.AnalogueJoypadCallback(e);
    };
    InputStack& stack = *game.GetInputStack();
    using Dir = Libretro::ThumbStickDirection;
    struct Case {
        ELibRetroChannel held;
        double x;
        double y;
    };
    std::int32_t step = game.GetActualStep();
    // Up is negative on the y axis. With opposite directions held the two halves add up to 0, so
    // neither wins.
    for (Case c : {Case{ELibRetroChannel::Left, -1, 0}, Case{ELibRetroChannel::Right, 1, 0},
                   Case{ELibRetroChannel::Left | ELibRetroChannel::Right, 0, 0}, Case{ELibRetroChannel::Up, 0, -1},
                   Case{ELibRetroChannel::Down, 0, 1}, Case{ELibRetroChannel::Up | ELibRetroChannel::Down, 0, 0}}) {
        // The word has to be in place before the frame that runs this step; the callback is asked
        // afterwards. One step runs per frame, so the step number is kept in line by hand.
        stack.SubmitInput(Bits(c.held), 0, step);
        host.RunFrames(1);
        ++step;
        EXPECT_EQ(stick(Dir::X), c.x) << Bits(c.held);
        EXPECT_EQ(stick(Dir::Y), c.y) << Bits(c.held);
    }
}

TEST_F(Offline, ARomThatDoesNotLoadOpensTheErrorDialogAndLeavesTheGameIdleWithoutListeners)
{
    KestrelTest::LogCapture log;
    EmulatorCore& game = StartOffline(host.DataDir() / "missing.zip");
    host.RunFrames(3);
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    EXPECT_EQ(game.GetActualStep(), 0);
    EXPECT_EQ(Flow().NextErrorDialogType, 3005);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1);
    // A different code, so a listener left behind would open a second dialog and raise the count
    // to 2.
    EventManager::Instance()->TriggerEvent(EventIndex::GAME_FATAL_ERROR, 3001);
    host.RunFrames(2);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1) << "no listener took the event";
    ASSERT_NE(game.GetCore(), nullptr);

    Flow().RequestFlowState(FlowState::Menu);
    host.RunFrames(2);
    EXPECT_FALSE(host.Scenes().IsLoaded("Game"));
    EXPECT_GE(log.Count(Oak::LogLevel::Error, "did not load"), 1);
}

TEST_F(Offline, ACoreThatCannotBeFoundEndsLikeARomThatDoesNotLoad)
{
    // Replaces the demo core the harness set in its constructor, so it has to come before the
    // start. The harness clears the setting in its destructor, which keeps it out of later tests.
    Libretro::CoreLocator::SetCommandLineCore(host.DataDir() / "no_such_core.so");
    KestrelTest::LogCapture log;
    EmulatorCore& game = StartOffline(rom);
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    EXPECT_EQ(Flow().NextErrorDialogType, 3005);
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "no_such_core.so"), 1);
}

TEST_F(Offline, AFatalErrorStopsTheGameAndShowsItsCode)
{
    EmulatorCore& game = StartOffline(rom);
    EventManager::Instance()->TriggerEvent(EventIndex::GAME_FATAL_ERROR, 3002);
    host.RunFrames(1);
    // Taken after the frame that follows the error, so the three frames below can show that no
    // further step runs.
    std::int32_t stopped = game.GetActualStep();
    host.RunFrames(3);
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    EXPECT_EQ(game.GetActualStep(), stopped);
    EXPECT_EQ(Flow().NextErrorDialogType, 3002);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1);
}

TEST_F(Offline, QuittingReturnsToTheMenuAndTheTeardownLetsTheScreenSleep)
{
    EmulatorCore& game = StartOffline(rom);
    OakInputManager::InputBinding()->SetButtonMap(0x10F);
    game.Quit();
    // These frames unload the game screen and the frame loop with it, so game must not be used
    // below; the checks go through the flow manager, the host and the file.
    host.RunFrames(2);
    EXPECT_EQ(Flow().CurrentFlowState(), FlowState::Menu);
    EXPECT_FALSE(host.Scenes().IsLoaded("Game"));
    EXPECT_EQ(loads["Menu"], 1);
    EXPECT_EQ(Oak::Application::GetSleepTimeout(), Oak::SleepTimeout::SystemSetting);
    EXPECT_EQ(OakInputManager::InputBinding(), nullptr) << "the game screen's input manager went with it";

    std::ifstream analytics(Oak::Application::PersistentDataPath() / Oak::Analytics::FILE_NAME);
    std::string start, end;
    // One event per line, in the order they happened; the end is written by the time the screen is
    // gone.
    std::getline(analytics, start);
    std::getline(analytics, end);
    EXPECT_THAT(start, AllOf(HasSubstr("\"level_start\""), HasSubstr("\"rom\":\"demo\"")));
    EXPECT_THAT(end, AllOf(HasSubstr("\"level_end\""), HasSubstr("\"rom\":\"demo\"")));
}

TEST_F(Offline, TheOptionsOpenTheSystemSettingsOverTheGame)
{
    EmulatorCore& game = StartOffline(rom);
    // Set to another menu first, so that the check sees OpenOptions change it.
    Flow().NextMenuType = TriggeredMenuType::RemapControls;
    game.OpenOptions();
    host.RunFrames(2);
    EXPECT_EQ(Flow().NextMenuType, TriggeredMenuType::SystemSettings);
    EXPECT_EQ(loads["SettingsScreen"], 1);
    EXPECT_EQ(game.GetState(), GameState::STARTED);
}

TEST_F(Offline, TheDebugOverlayShowsTheFrameRateAndUptimeWhileTheSettingIsOn)
{
    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingDisplayDebug, 1);
    EmulatorCore& game = StartOffline(rom);
    // Frames of 1/64 s, exact in binary: the frame rate shows as 64, not 63.99.
    host.RunFrames(119, std::chrono::microseconds(15625));
    Oak::Text& debug = *host.Scenes().GetSceneByName("Game")->Find("Debug")->GetComponent<Oak::Text>();
    EXPECT_TRUE(debug.GetGameObject().IsActiveSelf());
    EXPECT_EQ(debug.GetText(), "FR: 64fps\nUP: 2.00s\n") << game.GetActualStep();

    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingDisplayDebug, 0);
    host.RunFrames(2);
    EXPECT_FALSE(debug.GetGameObject().IsActiveSelf());
    // A copy of the text, so a rebuild during the next 30 frames would make the two differ.
    std::string frozen = debug.GetText();
    host.RunFrames(30);
    EXPECT_EQ(debug.GetText(), frozen) << "not rebuilt while off";
}

TEST_F(Offline, TheSpeakerIsTunedOnceEvenByAnEmptyBatch)
{
    EmulatorCore& game = StartOffline(rom);
    Oak::GameObject& sound = host.Scenes().GetSceneByName("Game")->CreateGameObject("Sound");
    auto& source = sound.AddComponent<Oak::AudioSource>();
    auto& speaker = sound.AddComponent<Libretro::Speaker>();
    game.SetSpeaker(&speaker);

    // No samples at all, yet this first call still sets the pitch, and the queue stays empty.
    game.AudioCallback({});
    int deviceRate = host.Backend().GetAudio().SampleRate();
    EXPECT_FLOAT_EQ(source.GetPitch(), Libretro::Speaker::ExpectedPitch(48000.0, 60.0, deviceRate));
    EXPECT_EQ(speaker.QueuedSamples(), 0);
    // Overwrites the tuned pitch by hand: if the batches of the next three steps tuned again, this
    // 1.0 would be lost.
    source.SetPitch(1.0f);
    host.RunFrames(3);
    EXPECT_FLOAT_EQ(source.GetPitch(), 1.0f) << "tuned once per game";
    EXPECT_GT(speaker.QueuedSamples(), 0) << "the steps' sound is played";
}
