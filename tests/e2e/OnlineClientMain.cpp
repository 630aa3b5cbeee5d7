// A headless client for the end-to-end tests: the program's boot and game screens, with
// a scripted lobby in place of the connection screen and the menu, random presses for
// input, and a hash of the core's state recorded for every step; on request it makes its
// game differ from the room's once, as a fault would, or plays in a window with the
// network panel shown and saves a screenshot. It plays until SIGTERM
// or until the game ends in an error, then writes the hashes and prints a summary.

#include "cores/demo/DemoCoreLocation.h"
#include "engine/AppFolders.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/SystemClock.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/ui/Theme.h"
#include "input/OakInputManager.h"
#include "libretro/CoreLocator.h"
#include "scenes/GameScene.h"
#include "scenes/LoaderScene.h"
#include "scenes/SceneRegistry.h"
#include "shell/LocalSettings.h"
#include "tests/e2e/ScriptedLobby.h"
#include "tests/e2e/StepHashRecorder.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::atomic<Oak::Engine*> s_engine{nullptr};
std::atomic<bool> s_stopped{false};

extern "C" void OnStopSignal(int)
{
    s_stopped = true;
    if (Oak::Engine* engine = s_engine.load()) {
        engine->Quit();
    }
}

struct Options {
    KestrelTest::LobbyScript script;
    std::filesystem::path dataDir;
    std::filesystem::path hashFile;
    std::filesystem::path core = KESTREL_DEMO_CORE_FILE;
    std::uint16_t randomButtons = 0xFFFF;
};

int Usage(const std::string& problem)
{
    std::fprintf(stderr,
                 "kestrel-online-client: %s\n"
                 "usage: kestrel-online-client --server HOST:PORT|ws://HOST:PORT --name NAME --rom FILE --data-dir DIR\n"
                 "         --hashes FILE [--create MAX_PLAYERS] [--take-slot-after SECONDS] [--core LIBRARY]\n"
                 "         [--random-buttons MASK] [--corrupt-after SECONDS] [--screenshot FILE --screenshot-after SECONDS]\n",
                 problem.c_str());
    return 2;
}

std::string ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (i + 1 >= argc) {
            return std::string(name) + " needs a value";
        }
        std::string value = argv[++i];
        if (name == "--server") {
            options.script.serverUrl = value;
            bool websocket = value.starts_with("ws://") || value.starts_with("wss://");
            options.script.serverType = websocket ? Kestrel::ServerType::Websockets : Kestrel::ServerType::ReliableUdp;
        } else if (name == "--name") {
            options.script.playerName = value;
        } else if (name == "--rom") {
            options.script.romPath = value;
            options.script.romName = std::filesystem::path(value).stem().string();
        } else if (name == "--data-dir") {
            options.dataDir = value;
        } else if (name == "--hashes") {
            options.hashFile = value;
        } else if (name == "--create") {
            options.script.createRoom = true;
            options.script.maxPlayers = static_cast<std::uint8_t>(std::atoi(value.c_str()));
        } else if (name == "--take-slot-after") {
            options.script.takeSlotAfter = std::stof(value);
        } else if (name == "--screenshot") {
            options.script.screenshotFile = value;
        } else if (name == "--screenshot-after") {
            options.script.screenshotAfter = std::stof(value);
        } else if (name == "--corrupt-after") {
            options.script.corruptAfter = std::stof(value);
        } else if (name == "--core") {
            options.core = value;
        } else if (name == "--random-buttons") {
            options.randomButtons = static_cast<std::uint16_t>(std::stoul(value, nullptr, 0));
        } else {
            return "unknown option " + std::string(name);
        }
    }
    if (options.script.serverUrl.empty() || options.script.romPath.empty() || options.dataDir.empty() || options.hashFile.empty()) {
        return "--server, --rom, --data-dir and --hashes are needed";
    }
    return {};
}

// Both builders run the program's own Build first and then add to the scene. They hold references,
// so the options and the recorder must outlive the scene manager.
void RegisterScenes(Oak::SceneManager& scenes, const Options& options, KestrelTest::StepHashRecorder& recorder)
{
    SceneRegistry::RegisterAll(scenes);
    // The lobby lives where the demo starter would, in the scene a restart keeps.
    scenes.Register(LoaderScene::NAME, [&options, &recorder](Oak::Scene& scene) {
        LoaderScene::Build(scene);
        scene.CreateGameObject("ScriptedLobby").AddComponent<KestrelTest::ScriptedLobby>(options.script, recorder);
    });
    // Followed from creation, before its first step can run.
    scenes.Register(GameScene::NAME, [&recorder](Oak::Scene& scene) {
        GameScene::Build(scene);
        recorder.Follow(*scene.Find("Game")->GetComponent<EmulatorCore>());
    });
}

int Play(const Options& options)
{
    Oak::Application::Configure(Oak::AppFolders::FromEnvironment(options.dataDir));
    Libretro::CoreLocator::SetCommandLineCore(options.core);
    OakInputManager::ForceRandomInput(true);
    OakInputManager::SetRandomButtons(options.randomButtons);

    KestrelTest::StepHashRecorder recorder;
    std::unique_ptr<Oak::Backend> backend = std::make_unique<Oak::HeadlessBackend>();
    if (!options.script.screenshotFile.empty()) {
        // A window, with the network panel shown over the game.
        Oak::SdlBackend::Options window;
        window.fontFile = Oak::Theme::FONT_FILE;
        window.boldFontFile = Oak::Theme::BOLD_FONT_FILE;
        backend = std::make_unique<Oak::SdlBackend>(window);
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingNetworkPanel, 1);
    }
    Oak::Engine engine(std::move(backend), std::make_shared<Oak::SystemClock>());
    RegisterScenes(engine.Scenes(), options, recorder);
    engine.Scenes().LoadSceneAsync(LoaderScene::NAME);

    s_engine = &engine;
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    engine.Run();
    s_engine = nullptr;

    recorder.Write(options.hashFile);
    if (s_stopped) {
        std::printf("ended by the test\n");
    }
    std::printf("%s\n", recorder.Summary().c_str());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        if (std::string problem = ParseOptions(argc, argv, options); !problem.empty()) {
            return Usage(problem);
        }
        return Play(options);
    } catch (const std::exception& error) {
        // Also reached when --take-slot-after is given something that is not a number, as
        // std::stof throws.
        std::fprintf(stderr, "kestrel-online-client: %s\n", error.what());
        return 1;
    }
}
