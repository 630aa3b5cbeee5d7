/*
 * Boots the program from its loader scene on a headless host and checks that the long-lived
 * managers exist and belong to the boot scene. Scenes are registered first, because they are then
 * loaded by name, and the host runs frames until the boot scene is up.
 */
#include "engine/headless/TestHost.h"
#include "input/OakInputManager.h"
#include "net/ServerManager.h"
#include "scenes/BootScene.h"
#include "scenes/LoaderScene.h"
#include "scenes/SceneRegistry.h"
#include "shell/ActivityTracker.h"
#include "shell/BootLoader.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/KestrelLoader.h"

#include <gtest/gtest.h>

TEST(BootScene, TheLoaderBootsIntoTheLongLivedSingletons)
{
    Oak::TestHost host;
    SceneRegistry::RegisterAll(host.Scenes());
    KestrelLoader::ForceRestart();
    host.Scenes().LoadSceneAsync(LoaderScene::NAME);
    // Loading is asynchronous, so the scene appears after some frames; sixty is the limit before
    // the test fails.
    ASSERT_TRUE(host.RunUntil([&] { return host.Scenes().IsLoaded(BootScene::NAME); }, 60));
    // The boot scene is added beside the loader's, which stays at index 0.
    EXPECT_EQ(&host.Scenes().GetSceneAt(0), host.Scenes().GetSceneByName(LoaderScene::NAME));
    Oak::Scene& boot = *host.Scenes().GetSceneByName(BootScene::NAME);
    ASSERT_NE(EventManager::Instance(), nullptr);
    // Comparing scene addresses proves where the manager lives, which its mere existence would
    // not.
    EXPECT_EQ(&EventManager::Instance()->GetGameObject().GetScene(), &boot);
    EXPECT_NE(boot.GetRoot(0).GetComponent<BootLoader>(), nullptr);
    ASSERT_NE(GameFlowManager::Instance(), nullptr);
    EXPECT_EQ(&GameFlowManager::Instance()->GetGameObject().GetScene(), &boot);
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::RomSelector) << "no ROM folder is set";
    ServerManager* manager = ServerManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&manager->GetGameObject().GetScene(), &boot);
    EXPECT_EQ(manager->GetServerList().size(), 2u) << "the bundled list";
    EXPECT_EQ(manager->GetServerState(), Kestrel::ServerState::Disconnected);
    EXPECT_NE(OakInputManager::InputBinding(), nullptr) << "the bindings and the menu key outside a game too";
    ASSERT_NE(ActivityTracker::Instance(), nullptr);
    EXPECT_EQ(&ActivityTracker::Instance()->GetGameObject().GetScene(), &boot);
}
