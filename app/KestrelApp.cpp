#include "app/KestrelApp.h"

#include "app/DemoStarter.h"
#include "catalogue/RomManager.h"
#include "engine/AppFolders.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "engine/SystemClock.h"
#include "engine/Time.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/DisplayUnavailable.h"
#include "engine/sdl/SdlBackend.h"
#include "input/OakInputManager.h"
#include "libretro/CoreError.h"
#include "libretro/CoreLocator.h"
#include "libretro/Native.h"
#include "net/ServerList.h"
#include "net/ServerPing.h"
#include "scenes/LoaderScene.h"
#include "scenes/SceneRegistry.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

std::atomic<Oak::Engine*> s_runningEngine{nullptr};

extern "C" void OnStopSignal(int)
{
    // An atomic store: safe inside a signal handler.
    if (Oak::Engine* engine = s_runningEngine.load()) {
        engine->Quit();
    }
}

constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::unique_ptr<Oak::Backend> MakeBackend(const LaunchOptions& options)
{
    if (options.headless) {
        return std::make_unique<Oak::HeadlessBackend>();
    }
    Oak::SdlBackend::Options window;
    window.fontFile = FONT_FILE;
    return std::make_unique<Oak::SdlBackend>(window);
}

std::string SceneNames(const Oak::SceneManager& scenes)
{
    std::string names;
    for (int i = 0; i < scenes.SceneCount(); ++i) {
        names += (i ? ", " : "") + scenes.GetSceneAt(i).GetName();
    }
    return names.empty() ? "none" : names;
}

// Why the demo plays instead of the arcade core, or empty when it does not.
std::string DemoReason(const LaunchOptions& options)
{
    if (options.demo) {
        return "asked for with --demo";
    }
    try {
        Libretro::CoreLocator::Find(Libretro::Native::CORE_PATH, Oak::Application::PersistentDataPath());
    } catch (const Libretro::CoreError&) {
        return "no arcade core was found";
    }
    try {
        if (RomManager::Instance().GetFoundRomCount() <= 0) {
            return "no ROM set was found";
        }
    } catch (const std::filesystem::filesystem_error&) {
        return "the ROM folder cannot be read";
    }
    return {};
}

// The demo core from the program's own places: a core named with --core or
// KESTREL_CORE is the arcade core, not the demo's.
std::optional<std::filesystem::path> FindDemoCore()
{
    Libretro::CoreLocator::Places places = Libretro::CoreLocator::DefaultPlaces(Oak::Application::PersistentDataPath());
    places.commandLine.reset();
    places.environment.reset();
    try {
        return Libretro::CoreLocator::Find(Libretro::Native::DEMO_CORE_PATH, places);
    } catch (const Libretro::CoreError& error) {
        OakUtils::LogError(std::string("The demo cannot be played: ") + error.what());
        return std::nullopt;
    }
}

// Until the menus exist the program plays the demo when there is no arcade game, as the
// menu would: an offline game queued with the flow manager, then the game screen.
void PrepareDemo(const LaunchOptions& options, Oak::SceneManager& scenes)
{
    std::string reason = DemoReason(options);
    if (reason.empty()) {
        return;
    }
    std::optional<std::filesystem::path> core = FindDemoCore();
    if (!core) {
        return;
    }
    std::filesystem::path rom = DemoStarter::PrepareRom(Oak::Application::PersistentDataPath());
    Libretro::CoreLocator::SetCommandLineCore(*core);
    OakUtils::Log("Playing the demo game (" + reason + ")");
    scenes.Register(LoaderScene::NAME, [rom](Oak::Scene& scene) {
        LoaderScene::Build(scene);
        scene.CreateGameObject("DemoStarter").AddComponent<DemoStarter>(rom);
    });
}

} // namespace

int KestrelApp::Run(const LaunchOptions& options)
{
    Oak::Application::Configure(Oak::AppFolders::FromEnvironment(options.dataDir));
    Kestrel::ServerList::ChooseFile(options.serversFile);
    Kestrel::ServerPing::Install();
    OakInputManager::ForceRandomInput(options.randomInput);
    if (options.randomInput) {
        OakUtils::LogWarning("Random presses replace all input");
    }
    std::unique_ptr<Oak::Backend> backend;
    try {
        backend = MakeBackend(options);
    } catch (const Oak::DisplayUnavailable& error) {
        std::fprintf(stderr, "kestrel: %s\n", error.what());
        return 1;
    }
    Oak::EngineOptions engineOptions;
    engineOptions.paced = !options.fast;
    Oak::Engine engine(std::move(backend), std::make_shared<Oak::SystemClock>(), engineOptions);
    SceneRegistry::RegisterAll(engine.Scenes());
    PrepareDemo(options, engine.Scenes());
    engine.Scenes().LoadSceneAsync(LoaderScene::NAME);

    s_runningEngine = &engine;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::int64_t frames = engine.Run(options.frames);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    s_runningEngine = nullptr;

    std::printf("kestrel %s: %lld frames in %.2f s (%s); scenes: %s\n", std::string(Oak::Application::Version()).c_str(),
                static_cast<long long>(frames), Oak::Time::RealtimeSinceStartup(), engine.GetBackend().Name(),
                SceneNames(engine.Scenes()).c_str());
    std::fflush(stdout);
    return 0;
}
