/*
 * Builds the loader scene from a single object carrying the KestrelLoader component.
 */
#include "scenes/LoaderScene.h"

#include "shell/KestrelLoader.h"

void LoaderScene::Build(Oak::Scene& scene)
{
    scene.CreateGameObject("KestrelLoader").AddComponent<KestrelLoader>();
}
