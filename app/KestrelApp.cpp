#include "app/KestrelApp.h"

#include "app/DemoStarter.h"
#include "app/ScreenshotKey.h"
#include "catalogue/DemoCatalogue.h"
#include "catalogue/RomManager.h"
#include "engine/AppFolders.h"
#include "engine/Application.h"
#include "engine/ui/Theme.h"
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
#include "net/LocalServer.h"
#include "net/ServerList.h"
#include "net/ServerPing.h"
#include "scenes/LoaderScene.h"
#include "scenes/RomLocatorScene.h"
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

constexpr const char* DEMO_WINDOW_TITLE = "Kestrel - the demo core is playing";
// A core that was asked for and is not there is a usage error.
constexpr int BAD_CORE_STATUS = 2;

std::unique_ptr<Oak::Backend> MakeBackend(const LaunchOptions& options, bool demo)
{
    if (options.headless) {
        // Nothing looks at what it draws: frames are counted, not kept.
        auto headless = std::make_unique<Oak::HeadlessBackend>();
        headless->GetHeadlessRenderer().SetRecording(false);
        return headless;
    }
    Oak::SdlBackend::Options window;
    window.fontFile = Oak::Theme::FONT_FILE;
    window.boldFontFile = Oak::Theme::BOLD_FONT_FILE;
    if (demo) {
        window.title = DEMO_WINDOW_TITLE;
    }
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

// What this run plays with: the arcade core and catalogue, or the demo core and its own
// games. A core named with --core or KESTREL_CORE must exist: it is an error, not a
// reason to play the demo.
struct GameSource {
    bool demo = false;
    // Why the demo plays.
    std::string reason;
};

GameSource ChooseGameSource(const LaunchOptions& options)
{
    Libretro::CoreLocator::Places places = Libretro::CoreLocator::DefaultPlaces(Oak::Application::PersistentDataPath());
    if (places.commandLine || places.environment) {
        // Throws the error that names the missing file.
        Libretro::CoreLocator::Find(Libretro::Native::CORE_PATH, places);
    }
    if (options.demo) {
        return {true, "asked for with --demo"};
    }
    try {
        Libretro::CoreLocator::Find(Libretro::Native::CORE_PATH, places);
    } catch (const Libretro::CoreError& error) {
        return {true, std::string("no arcade core: ") + error.what()};
    }
    return {};
}

// The demo core from the program's own places: a core named with --core or
// KESTREL_CORE is the arcade core, not the demo's.
std::filesystem::path FindDemoCore()
{
    Libretro::CoreLocator::Places places = Libretro::CoreLocator::DefaultPlaces(Oak::Application::PersistentDataPath());
    places.commandLine.reset();
    places.environment.reset();
    return Libretro::CoreLocator::Find(Libretro::Native::DEMO_CORE_PATH, places);
}

// The demo core plays the demo catalogue's games, which are written into the data folder.
// Returns the game that a run without a window plays at once, there being nobody to pick one.
std::pair<std::string, std::filesystem::path> PrepareDemo(const GameSource& source, Oak::SceneManager& scenes)
{
    std::filesystem::path core = FindDemoCore();
    std::filesystem::path folder = DemoCatalogue::WriteArchives(Oak::Application::PersistentDataPath());
    RomManager::Instance().SetCatalogueSource(&DemoCatalogue::PopulateRomList);
    Libretro::CoreLocator::SetCommandLineCore(core);
    OakUtils::Log("The demo core plays the demo games in " + folder.string() + " (" + source.reason + ")");
    // The data folder is under a hidden folder, which the locator does not show.
    scenes.Register(RomLocatorScene::NAME, [folder](Oak::Scene& scene) { RomLocatorScene::Build(scene, {folder.string()}); });
    std::string romName(DemoCatalogue::Games().front().romName);
    return {romName, folder / (romName + ".zip")};
}

} // namespace

int KestrelApp::Run(const LaunchOptions& options, LoaderExtras extras)
{
    Oak::Application::Configure(Oak::AppFolders::FromEnvironment(options.dataDir));
    Kestrel::ServerList::ChooseFile(options.serversFile);
    Kestrel::ServerPing::Install();
    OakInputManager::ForceRandomInput(options.randomInput);
    if (options.randomInput) {
        OakUtils::LogWarning("Random presses replace all input");
    }
    GameSource source;
    try {
        source = ChooseGameSource(options);
    } catch (const Libretro::CoreError& error) {
        std::fprintf(stderr, "kestrel: %s\n", error.what());
        return BAD_CORE_STATUS;
    }
    std::unique_ptr<Oak::Backend> backend;
    try {
        backend = MakeBackend(options, source.demo);
    } catch (const Oak::DisplayUnavailable& error) {
        std::fprintf(stderr, "kestrel: %s\n", error.what());
        return 1;
    }
    Oak::EngineOptions engineOptions;
    engineOptions.paced = !options.fast;
    Oak::Engine engine(std::move(backend), std::make_shared<Oak::SystemClock>(), engineOptions);
    SceneRegistry::RegisterAll(engine.Scenes());
    std::optional<std::pair<std::string, std::filesystem::path>> autoPlay;
    if (source.demo) {
        auto game = PrepareDemo(source, engine.Scenes());
        if (options.headless) {
            autoPlay = game;
        }
    }
    engine.Scenes().Register(LoaderScene::NAME, [headless = options.headless, autoPlay, extras](Oak::Scene& scene) {
        LoaderScene::Build(scene);
        if (!headless) {
            scene.CreateGameObject("ScreenshotKey").AddComponent<ScreenshotKey>();
        }
        if (autoPlay) {
            scene.CreateGameObject("DemoStarter").AddComponent<DemoStarter>(autoPlay->first, autoPlay->second);
        }
        if (extras) {
            extras(scene);
        }
    });
    engine.Scenes().LoadSceneAsync(LoaderScene::NAME);

    s_runningEngine = &engine;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::int64_t frames = engine.Run(options.frames);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    s_runningEngine = nullptr;
    // A server this run started goes with it.
    Kestrel::LocalServer::Instance().Stop();

    std::printf("kestrel %s: %lld frames in %.2f s (%s); scenes: %s\n", std::string(Oak::Application::Version()).c_str(),
                static_cast<long long>(frames), Oak::Time::RealtimeSinceStartup(), engine.GetBackend().Name(),
                SceneNames(engine.Scenes()).c_str());
    std::fflush(stdout);
    return 0;
}
