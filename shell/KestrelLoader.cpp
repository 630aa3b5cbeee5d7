/*
 * Runs boot and restart through the same routine, which Update starts when the static flag is set.
 */
#include "shell/KestrelLoader.h"

#include "engine/Engine.h"

void KestrelLoader::Start()
{
    s_instance = this;
}

void KestrelLoader::Update()
{
    if (!m_restart) {
        return;
    }
    m_restart = false;
    // A restart during a restart starts over.
    StopAllRoutines();
    StartRoutine(ClearAndRestart());
}

void KestrelLoader::OnDestroy()
{
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

Oak::Routine KestrelLoader::ClearAndRestart()
{
    Oak::SceneManager& scenes = Oak::Engine::Current().Scenes();
    // Counting down keeps the remaining indexes valid even if an unload removes its scene at once;
    // index 0 is left loaded.
    for (int index = scenes.SceneCount() - 1; index >= 1; --index) {
        scenes.UnloadSceneAsync(scenes.GetSceneAt(index));
    }
    co_await Oak::WaitForSeconds{RESTART_WAIT_SECONDS};
    scenes.LoadSceneAsync(BOOT_SCENE, Oak::LoadSceneMode::Additive);
}
