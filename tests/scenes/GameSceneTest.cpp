/*
 * Opens the demo game on a headless host, then checks which components the game screen holds and
 * that its frame loop moves on.
 */
#include "engine/Text.h"
#include "engine/headless/TestHost.h"
#include "input/OakInputManager.h"
#include "libretro/Display.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"
#include "scenes/GameScene.h"
#include "scenes/SceneRegistry.h"
#include "tests/scenes/DemoGame.h"

#include <gtest/gtest.h>

TEST(GameScene, HeadlessItHoldsTheFrameLoopInputAndDebugTextButNoPictureOrSound)
{
    // Declared before the host, so the demo core is set before a game opens and stays set until
    // the host is gone.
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
    // At one step a frame, the ten frames above give ten; the other step was taken before
    // OpenDemoGame returned.
    EXPECT_EQ(game->GetActualStep(), 11);
}
