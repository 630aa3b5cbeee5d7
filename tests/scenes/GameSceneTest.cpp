/*
 * Opens the game scene on a headless host with the demo core, once to inspect what the scene
 * contains and once for each way a game can fail. In the failing games control passes from the
 * flow manager to the game, then to an error dialog, and on closing it back to a screen that
 * depends on the error.
 */
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/headless/TestHost.h"
#include "input/OakInputManager.h"
#include "libretro/Display.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"
#include "scenes/ErrorMessageDialogScene.h"
#include "scenes/GameScene.h"
#include "scenes/SceneRegistry.h"
#include "shell/EventManager.h"
#include "tests/scenes/DemoGame.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

TEST(GameScene, HeadlessItHoldsTheFrameLoopInputAndDebugTextButNoPictureOrSound)
{
    // Declared before the host, so the demo core stays selected until the host has been destroyed.
    KestrelTest::DemoCoreAsProgramCore demo;
    Oak::TestHost host;
    SceneRegistry::RegisterAll(host.Scenes());
    ASSERT_TRUE(KestrelTest::OpenDemoGame(host.Scenes(), host.DataDir(), [&](int frames) { host.RunFrames(frames); }));
    Oak::Scene& scene = *host.Scenes().GetSceneByName(GameScene::NAME);
    Oak::GameObject& root = *scene.Find("Game");
    EmulatorCore* game = root.GetComponent<EmulatorCore>();
    ASSERT_NE(game, nullptr);
    EXPECT_NE(OakInputManager::InputBinding(), nullptr);
    EXPECT_NE(root.GetComponentInChildren<Oak::Text>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Libretro::Display>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Libretro::Speaker>(), nullptr);
    host.RunFrames(10);
    EXPECT_EQ(game->GetState(), GameState::STARTED);
    // The exact count also rests on the two frames that OpenDemoGame runs after requesting the
    // game, so changing those can change this number.
    EXPECT_EQ(game->GetActualStep(), 11);
}

struct GameEndCase {
    // The ROM written for the game; empty for none at all.
    const char* romContent;
    // Raised while the game runs; 0 for none.
    std::int32_t raised;
    // The number in the dialog: the raised one if there is any, otherwise the one the game reports
    // by itself.
    std::int32_t shown;
    FlowState closesTo;
};

TEST(GameScene, AGameThatEndsWithAnErrorShowsItAndItsDialogClosesToTheRightScreen)
{
    const GameEndCase cases[] = {
        {nullptr, 0, 3005, FlowState::Menu},
        {"scene test", 1001, 1001, FlowState::Connection},
    };
    // A new host for each case keeps scenes and managers from carrying over.
    for (const GameEndCase& c : cases) {
        SCOPED_TRACE(c.shown);
        KestrelTest::DemoCoreAsProgramCore demo;
        Oak::TestHost host;
        SceneRegistry::RegisterAll(host.Scenes());
        host.Scenes().LoadSceneAsync(BootScene::NAME);
        host.RunFrames(1);
        GameFlowManager& flow = *GameFlowManager::Instance();
        std::filesystem::path rom = host.DataDir() / "demo.kdemo";
        // Without content the path is still queued but names no file, so the game itself fails
        // with 3005.
        if (c.romContent) {
            std::ofstream(rom, std::ios::binary) << c.romContent;
        }
        flow.QueuePendingOfflineGame("demo", rom.string());
        flow.RequestFlowState(FlowState::Game);
        // Gives the game time to start, so that the second case's error reaches a running game.
        host.RunFrames(10);
        if (c.raised != 0) {
            EventManager::Instance()->TriggerEvent(EventIndex::GAME_FATAL_ERROR, c.raised);
        }
        ASSERT_TRUE(host.RunUntil([&] { return host.Scenes().IsLoaded(ErrorMessageDialogScene::NAME); }, 10));
        host.RunFrames(1);
        Oak::Scene& dialog = *host.Scenes().GetSceneByName(ErrorMessageDialogScene::NAME);
        EXPECT_EQ(dialog.GetRoot(0).GetComponentInChildren<Oak::Text>()->GetText(), "Error <" + std::to_string(c.shown) + ">");
        Oak::GameObject* close = dialog.GetRoot(0).Find("Close");
        ASSERT_NE(close, nullptr);
        // Pressing the real button tests the dialog's own wiring, and the frames after it let both
        // scenes unload and the flow state change.
        close->GetComponent<Oak::Button>()->Press();
        host.RunFrames(3);
        EXPECT_FALSE(host.Scenes().IsLoaded(ErrorMessageDialogScene::NAME));
        EXPECT_FALSE(host.Scenes().IsLoaded(GameScene::NAME));
        EXPECT_EQ(flow.CurrentFlowState(), c.closesTo);
    }
}
