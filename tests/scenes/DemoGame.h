#pragma once

#include "cores/demo/DemoCoreLocation.h"
#include "engine/Engine.h"
#include "libretro/CoreLocator.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "shell/GameFlowManager.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace KestrelTest {

// Plays the demo core as the program's core for as long as it lives.
class DemoCoreAsProgramCore {
public:
    DemoCoreAsProgramCore() { Libretro::CoreLocator::SetCommandLineCore(std::filesystem::path(KESTREL_DEMO_CORE_FILE)); }
    DemoCoreAsProgramCore(const DemoCoreAsProgramCore&) = delete;
    DemoCoreAsProgramCore& operator=(const DemoCoreAsProgramCore&) = delete;
    ~DemoCoreAsProgramCore() { Libretro::CoreLocator::SetCommandLineCore(std::nullopt); }
};

// Loads "Boot", then has its flow manager open the game screen on a demo ROM written in
// `folder`, as the menu would. `runFrames` runs the engine's frames; false when the game
// screen did not come up.
inline bool OpenDemoGame(Oak::SceneManager& scenes, const std::filesystem::path& folder, const std::function<void(int)>& runFrames)
{
    scenes.LoadSceneAsync(BootScene::NAME);
    runFrames(1);
    GameFlowManager* flow = GameFlowManager::Instance();
    if (!flow) {
        return false;
    }
    std::filesystem::path rom = folder / "demo.kdemo";
    std::ofstream(rom, std::ios::binary) << "scene test";
    flow->QueuePendingOfflineGame("demo", rom.string());
    flow->RequestFlowState(FlowState::Game);
    runFrames(2);
    return scenes.IsLoaded(GameScene::NAME);
}

} // namespace KestrelTest
