/*
 * Puts a ReplayPlayer on one root object that fills the scene, and gives it a display only when
 * GameScene has a window.
 */
#include "scenes/ReplayScene.h"

#include "scenes/GameScene.h"

void ReplayScene::Build(Oak::Scene& scene, const ReplayReader::Replay& replay, const std::filesystem::path& core,
                        std::shared_ptr<ReplayPlayer::Outcome> outcome)
{
    Oak::GameObject& root = scene.CreateGameObject("Replay");
    root.GetRectTransform().Fill();
    auto& player = root.AddComponent<ReplayPlayer>(replay, core, std::move(outcome));
    if (GameScene::HasWindow()) {
        player.SetDisplay(&GameScene::AddDisplay(root));
    }
}
