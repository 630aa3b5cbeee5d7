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
    m_restarting = true;
    StartRoutine(ClearAndRestart());
}

void KestrelLoader::OnDestroy()
{
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

void KestrelLoader::UnloadAllButTheFirst()
{
    Oak::SceneManager& scenes = Oak::Engine::Current().Scenes();
    for (int index = scenes.SceneCount() - 1; index >= 1; --index) {
        scenes.UnloadSceneAsync(scenes.GetSceneAt(index));
    }
}

Oak::Routine KestrelLoader::ClearAndRestart()
{
    UnloadAllButTheFirst();
    co_await Oak::WaitForSeconds{RESTART_WAIT_SECONDS};
    // A scene asked for in the frame the restart began, after the first sweep, goes too.
    UnloadAllButTheFirst();
    Oak::Engine::Current().Scenes().LoadSceneAsync(BOOT_SCENE, Oak::LoadSceneMode::Additive);
    m_restarting = false;
}
