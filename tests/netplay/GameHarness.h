#pragma once

#include "cores/demo/DemoCoreLocation.h"
#include "engine/Text.h"
#include "engine/headless/TestHost.h"
#include "input/OakInputManager.h"
#include "libretro/CoreLocator.h"
#include "netplay/EmulatorCore.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace KestrelTest {

// A host with the demo core as the program's core, the long-lived scene (event bus and
// flow manager, which starts on the connection screen) and a game screen of an input
// manager, the frame loop and a debug text. Error dialogs and other screens are empty
// scenes that count their loads. For tests and benchmarks.
class GameHarness {
public:
    GameHarness()
    {
        Libretro::CoreLocator::SetCommandLineCore(std::filesystem::path(KESTREL_DEMO_CORE_FILE));
        std::ofstream(rom, std::ios::binary) << "kestrel demo rom";
        host.Scenes().Register("Boot", [](Oak::Scene& scene) {
            scene.CreateGameObject("EventManager").AddComponent<EventManager>();
            scene.CreateGameObject("Flow").AddComponent<GameFlowManager>().SetRomCounter([] { return 1; });
        });
        for (const char* name : {"ServerConnect", "Menu", "SettingsScreen", "ErrorMessageDialog"}) {
            host.Scenes().Register(name, [this, name](Oak::Scene&) { ++loads[name]; });
        }
        host.Scenes().Register("Game", [this](Oak::Scene& scene) {
            scene.CreateGameObject("InputManager").AddComponent<OakInputManager>();
            Oak::GameObject& root = scene.CreateGameObject("EmulatorCore");
            EmulatorCore& core = root.AddComponent<EmulatorCore>();
            Oak::Text& text = root.CreateChild("Debug").AddComponent<Oak::Text>();
            core.SetDebugOutput(&text);
            if (extendGame) {
                extendGame(scene, core);
            }
        });
        host.Scenes().LoadSceneAsync("Boot");
        host.RunFrames(2);
    }

    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;
    ~GameHarness() { Libretro::CoreLocator::SetCommandLineCore(std::nullopt); }

    GameFlowManager& Flow() { return *GameFlowManager::Instance(); }

    // Queues an offline game as the menu does and runs the frames up to the one in which
    // the game screen is made; that frame runs step 0.
    EmulatorCore& StartOffline(const std::filesystem::path& romPath)
    {
        Flow().QueuePendingOfflineGame("demo", romPath.string());
        Flow().RequestFlowState(FlowState::Game);
        host.RunFrames(2);
        return Game();
    }

    EmulatorCore& Game()
    {
        Oak::Scene* scene = host.Scenes().GetSceneByName("Game");
        EmulatorCore* core = scene ? scene->Find("EmulatorCore")->GetComponent<EmulatorCore>() : nullptr;
        if (!core) {
            throw std::logic_error("no game screen");
        }
        return *core;
    }

    Oak::TestHost host;
    std::filesystem::path rom = host.DataDir() / "demo.kdemo";
    std::map<std::string, int> loads;
    // Adds to the game screen before it is made.
    std::function<void(Oak::Scene&, EmulatorCore&)> extendGame;
};

} // namespace KestrelTest
