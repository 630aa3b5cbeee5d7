/*
 * Runs the flow manager under a real loader in a headless host and checks which scenes its
 * requests load and unload. Start registers the scenes, asks for a restart and runs frames until
 * "Boot" has made the manager; tests then make requests, run frames, and compare the scene list,
 * the load counts and the manager's state. The host's clock moves by frame lengths and by explicit
 * advances, so time limits such as the focus timeout are tested exactly. A request needs frames
 * after it before its scene can be seen.
 */
#include "engine/LogLevel.h"
#include "engine/Time.h"
#include "engine/headless/TestHost.h"
#include "net/messages/JoinRoomSuccess.h"
#include "shell/GameFlowManager.h"
#include "shell/KestrelLoader.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// The scenes registered unless a test passes a shorter list, which is how a missing screen is
// staged.
constexpr const char* SCREENS[] = {"RomLocator", "ServerConnect", "Menu", "Game", "SettingsScreen", "PopupMenus", "ErrorMessageDialog"};

// "Boot" holds the flow manager under a loader, as in the program; each screen and popup
// is an empty scene that counts its loads. Frames last no time unless a test says so.
class Flow : public testing::Test {
protected:
    // Registration comes first because loading the loader leads to "Boot", and "Boot" to a first
    // screen. `foundRoms` stands in for the count of ROM sets and decides that first screen.
    void Start(std::int32_t foundRoms, std::vector<std::string> registered = {std::begin(SCREENS), std::end(SCREENS)})
    {
        host.Scenes().Register("Loader", [](Oak::Scene& scene) { scene.CreateGameObject("loader").AddComponent<KestrelLoader>(); });
        host.Scenes().Register(KestrelLoader::BOOT_SCENE, [this, foundRoms](Oak::Scene& scene) {
            ++loads["Boot"];
            scene.CreateGameObject("flow").AddComponent<GameFlowManager>().SetRomCounter([foundRoms] { return foundRoms; });
        });
        for (const std::string& name : registered) {
            host.Scenes().Register(name, [this, name](Oak::Scene&) { ++loads[name]; });
        }
        KestrelLoader::ForceRestart();
        host.Scenes().LoadSceneAsync("Loader");
        // The loader waits 0.1 s before it loads "Boot", so these frames must last some time: 30
        // frames of 10 ms give it up to 300 ms. With the 0 ns frames of Run the wait would not
        // end.
        ASSERT_TRUE(host.RunUntil([] { return GameFlowManager::Instance() != nullptr; }, 30, 10ms));
    }

    // Two frames by default: a request is acted on in the first, and the scene it asked for is
    // there after the second.
    void Run(std::int64_t frames = 2) { host.RunFrames(frames, 0ns); }
    GameFlowManager& Manager() { return *GameFlowManager::Instance(); }

    std::vector<std::string> SceneNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < host.Scenes().SceneCount(); ++i) {
            names.push_back(host.Scenes().GetSceneAt(i).GetName());
        }
        return names;
    }

    // Each focus event gets a frame of its own, with the clock moved in between. Those frames last
    // 0 ns, so the manager sees an absence of exactly `away`.
    void LoseFocusFor(Oak::Clock::Duration away)
    {
        host.Backend().Post(Oak::PlatformEvent::Focus(false));
        Run(1);
        host.GetClock().Advance(away);
        host.Backend().Post(Oak::PlatformEvent::Focus(true));
        Run(1);
    }

    Oak::TestHost host;
    std::map<std::string, int> loads;
};

} // namespace

struct FirstScreenCase {
    std::int32_t found;
    const char* screen;
    FlowState state;
};

class FirstScreen : public Flow, public testing::WithParamInterface<FirstScreenCase> {};

TEST_P(FirstScreen, IsTheRomLocatorWithoutRomSetsAndTheConnectionScreenWithThem)
{
    Start(GetParam().found);
    // The state runs one frame ahead of the scene: it has changed when Start returns, while the
    // screen appears only after the next frame.
    EXPECT_EQ(Manager().CurrentFlowState(), GetParam().state) << "switched at the end of the frame that made the manager";
    EXPECT_FALSE(host.Scenes().IsLoaded(GetParam().screen));
    Run(1);
    EXPECT_TRUE(host.Scenes().IsLoaded(GetParam().screen));
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot", GetParam().screen));
}

// A count of -1 is treated like 0; one ROM set is enough for the connection screen.
INSTANTIATE_TEST_SUITE_P(FoundCounts, FirstScreen,
                         testing::Values(FirstScreenCase{-1, "RomLocator", FlowState::RomSelector},
                                         FirstScreenCase{0, "RomLocator", FlowState::RomSelector},
                                         FirstScreenCase{1, "ServerConnect", FlowState::Connection}));

TEST_F(Flow, SeveralRequestsInOneFrameSwitchOnceToTheLast)
{
    Start(3);
    Run();
    Manager().RequestFlowState(FlowState::Menu);
    Manager().RequestFlowState(FlowState::Game);
    Run();
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot", "Game"));
    // Indexing the map gives 0 for a name that was not counted, so this proves "Menu" was not
    // loaded even briefly.
    EXPECT_EQ(loads["Menu"], 0);
    EXPECT_EQ(loads["Game"], 1);
    EXPECT_EQ(Manager().CurrentFlowState(), FlowState::Game);
    Run(5);
    EXPECT_EQ(loads["Game"], 1) << "no switch once the state is reached";
}

TEST_F(Flow, RequestingTheCurrentStateKeepsAPopupOpenAndAnySwitchClosesEveryPopup)
{
    Start(3);
    Run();
    Manager().TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::RemapControls));
    Manager().TriggerErrorMessageDialog(3005);
    // Loaded by hand, since neither trigger above opens this scene; the later switch must close it
    // all the same.
    host.Scenes().LoadSceneAsync("PopupMenus");
    // With three ROM sets found the manager is already in this state, so the request must leave
    // the screen and its popups alone.
    Manager().RequestFlowState(FlowState::Connection);
    Run();
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot", "ServerConnect", "SettingsScreen", "ErrorMessageDialog", "PopupMenus"));
    EXPECT_EQ(Manager().NextMenuType, TriggeredMenuType::RemapControls);
    EXPECT_EQ(Manager().NextErrorDialogType, 3005);

    Manager().RequestFlowState(FlowState::Menu);
    Run();
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot", "Menu"));
}

TEST_F(Flow, APopupMenuOfNoKnownPageIsStoredButOpensNothing)
{
    Start(3);
    Run();
    // The value 3 goes in as a plain integer and is kept in NextMenuType, although no popup scene
    // is loaded for it.
    Manager().TriggerPopupMenu(3);
    Run();
    EXPECT_EQ(static_cast<std::int32_t>(Manager().NextMenuType), 3);
    EXPECT_EQ(loads["SettingsScreen"], 0);
}

TEST_F(Flow, AScreenWithoutASceneLogsAnErrorAndChangesNothingElse)
{
    // Capturing starts before Start, so an error logged while the first screen is being requested
    // is counted too.
    KestrelTest::LogCapture log;
    Start(0, {"ServerConnect"});
    Run();
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "RomLocator"), 1);
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot"));
    // The state moves on even though its scene could not be loaded, and a later request for a
    // registered screen works as usual.
    EXPECT_EQ(Manager().CurrentFlowState(), FlowState::RomSelector);
    Manager().RequestFlowState(FlowState::Connection);
    Run();
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot", "ServerConnect"));
    EXPECT_EQ(log.Count(Oak::LogLevel::Error), 1);
}

TEST_F(Flow, ThePendingGameIsConsumedOnce)
{
    Start(3);
    host.GetClock().Advance(2s);
    // No frame runs between this reading and the queuing, so the start tick of the offline game
    // can be compared for equality.
    std::int64_t queuedAt = Oak::Time::UtcNowTicks();
    Manager().QueuePendingOfflineGame("sf2", "/roms/sf2.zip");
    std::optional<PendingGameInformation> offline = Manager().ConsumePendingGameData();
    ASSERT_TRUE(offline);
    EXPECT_FALSE(Manager().ConsumePendingGameData());
    EXPECT_EQ(offline->m_romName, "sf2");
    EXPECT_EQ(offline->m_romPath, "/roms/sf2.zip");
    EXPECT_THAT(offline->m_playerSlots, ElementsAre(0));
    EXPECT_EQ(offline->m_serverStartTick, queuedAt);
    EXPECT_FALSE(offline->m_online);
    EXPECT_EQ(offline->m_roomID, 0);

    // The numbers differ from field to field, so a value copied into the wrong field shows. The -1
    // between two ids checks that slots keep their positions.
    Kestrel::JoinRoomSuccess joined;
    joined.roomID = 7;
    joined.hostClientID = 12;
    joined.romName = "kof98";
    joined.roomFlags = 2;
    joined.roomStartTime = 99;
    joined.playerSlots = {12, -1, 4};
    joined.numSpectators = 3;
    Manager().QueuePendingOnlineGame(joined, "/roms/kof98.zip", 123'456);
    std::optional<PendingGameInformation> online = Manager().ConsumePendingGameData();
    ASSERT_TRUE(online);
    EXPECT_FALSE(Manager().ConsumePendingGameData());
    EXPECT_EQ(online->m_roomID, 7);
    EXPECT_EQ(online->m_hostClientID, 12);
    EXPECT_EQ(online->m_romName, "kof98");
    EXPECT_EQ(online->m_romPath, "/roms/kof98.zip");
    EXPECT_THAT(online->m_playerSlots, ElementsAre(12, -1, 4));
    EXPECT_EQ(online->m_numSpectators, 3);
    EXPECT_EQ(online->m_roomFlags, 2);
    EXPECT_EQ(online->m_serverStartTick, 123'456) << "the caller's converted start, not the server's";
    EXPECT_TRUE(online->m_online);
}

TEST_F(Flow, FocusBackAfterFifteenSecondsChangesNothingAndAfterMoreRestartsTheProgram)
{
    Start(3);
    Manager().RequestFlowState(FlowState::Menu);
    Run();
    // The scene's handle tells one "Boot" from the next, which the name cannot do.
    int firstBoot = Manager().GetGameObject().GetScene().GetHandle();

    // Exactly 15 s is still within the limit; the second absence, 1 ms longer, is the first to go
    // over it.
    LoseFocusFor(15s);
    Run(30);
    EXPECT_EQ(Manager().GetGameObject().GetScene().GetHandle(), firstBoot);
    EXPECT_EQ(loads["Boot"], 1);

    LoseFocusFor(15s + 1ms);
    // 10 ms frames again, as the restart goes through the loader's 0.1 s wait; the 300 ms here
    // cover it.
    host.RunFrames(30, 10ms);
    EXPECT_EQ(loads["Boot"], 2);
    ASSERT_NE(GameFlowManager::Instance(), nullptr);
    EXPECT_NE(Manager().GetGameObject().GetScene().GetHandle(), firstBoot);
    Run();
    // The screen before the restart was "Menu", so "ServerConnect" shows that the new manager
    // chose its first screen afresh.
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot", "ServerConnect")) << "the program starts from the beginning";
}

TEST_F(Flow, AScreenRequestedInTheFrameOfARestartDoesNotSurviveIt)
{
    Start(3);
    Manager().RequestFlowState(FlowState::Menu);
    Run();
    // LoseFocusFor is written out here because the request has to fall between the posting of the
    // returning focus and the frame that handles it.
    host.Backend().Post(Oak::PlatformEvent::Focus(false));
    Run(1);
    host.GetClock().Advance(16s);
    // Focus comes back in the frame in which a screen asks for the connection screen.
    host.Backend().Post(Oak::PlatformEvent::Focus(true));
    Manager().RequestFlowState(FlowState::Connection);
    // This single frame handles both the restart, due after 16 s away, and the request.
    Run(1);
    host.RunFrames(30, 10ms);
    Run();
    EXPECT_EQ(loads["Boot"], 2);
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot", "ServerConnect")) << "only the new Boot's first screen";
}
