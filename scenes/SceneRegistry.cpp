/*
 * Ties each scene's name to the function that builds it. This has to run before the menu is built,
 * since MenuScene looks up the settings scene to decide on two of its buttons.
 */
#include "scenes/SceneRegistry.h"

#include "scenes/BootScene.h"
#include "scenes/ErrorMessageDialogScene.h"
#include "scenes/GameScene.h"
#include "scenes/LoaderScene.h"
#include "scenes/MenuScene.h"
#include "scenes/RemapButtonScene.h"
#include "scenes/RomLocatorScene.h"
#include "scenes/ServerConnectScene.h"
#include "scenes/SettingsScreenScene.h"

void SceneRegistry::RegisterAll(Oak::SceneManager& scenes)
{
    scenes.Register(LoaderScene::NAME, &LoaderScene::Build);
    scenes.Register(BootScene::NAME, &BootScene::Build);
    // Wrapped because Build has a second, defaulted parameter, and a function pointer does not
    // carry default arguments.
    scenes.Register(RomLocatorScene::NAME, [](Oak::Scene& scene) { RomLocatorScene::Build(scene); });
    scenes.Register(ServerConnectScene::NAME, &ServerConnectScene::Build);
    scenes.Register(MenuScene::NAME, &MenuScene::Build);
    scenes.Register(GameScene::NAME, &GameScene::Build);
    scenes.Register(ErrorMessageDialogScene::NAME, &ErrorMessageDialogScene::Build);
    scenes.Register(SettingsScreenScene::NAME, &SettingsScreenScene::Build);
    scenes.Register(RemapButtonScene::NAME, &RemapButtonScene::Build);
}
