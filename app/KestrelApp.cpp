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
#include "netplay/ReplayPlayer.h"
#include "netplay/ReplayReader.h"
#include "scenes/LoaderScene.h"
#include "scenes/ReplayScene.h"
#include "scenes/RomLocatorScene.h"
#include "scenes/SceneRegistry.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

// A signal handler gets nothing but the signal number, so the engine, a local of Run, has to be
// reached through a global. Null means there is no engine to stop.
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

// Runs frames until the engine quits, Ctrl-C or SIGTERM, or the frames asked for ran.
std::int64_t RunUntilStopped(Oak::Engine& engine, std::optional<std::int64_t> frames)
{
    s_runningEngine = &engine;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::int64_t ran = engine.Run(frames);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    s_runningEngine = nullptr;
    return ran;
}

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

// The core a recording plays with: the one asked for, else the demo core or the arcade
// core from the program's own places, as the recording's library was one or the other.
// The library file the recording names is never loaded: a recording may come from
// anywhere, and loading a library runs its code.
std::filesystem::path ReplayCore(const LaunchOptions& options, const ReplayFormat::Game& game)
{
    if (options.corePath) {
        return *options.corePath;
    }
    if (std::filesystem::path(game.coreFile).stem() == Libretro::Native::DEMO_CORE_PATH) {
        return FindDemoCore();
    }
    return Libretro::CoreLocator::Find(Libretro::Native::CORE_PATH, Libretro::CoreLocator::DefaultPlaces(Oak::Application::PersistentDataPath()));
}

// Plays a recording back and checks it: 0 it matched, 1 it took another course, 2 the
// recording or its game could not be played through.
int PlayReplay(const LaunchOptions& options)
{
    ReplayReader::Replay replay;
    try {
        replay = ReplayReader::Read(*options.replayFile);
    } catch (const ReplayReader::Error& error) {
        std::fprintf(stderr, "kestrel: %s: %s\n", options.replayFile->string().c_str(), error.what());
        return ReplayPlayer::UNPLAYABLE;
    }
    std::unique_ptr<Oak::Backend> backend;
    try {
        backend = MakeBackend(options, false);
    } catch (const Oak::DisplayUnavailable& error) {
        std::fprintf(stderr, "kestrel: %s\n", error.what());
        return ReplayPlayer::UNPLAYABLE;
    }
    Oak::EngineOptions engineOptions;
    engineOptions.paced = !options.fast;
    Oak::Engine engine(std::move(backend), std::make_shared<Oak::SystemClock>(), engineOptions);
    auto outcome = std::make_shared<ReplayPlayer::Outcome>();
    std::filesystem::path core;
    try {
        core = ReplayCore(options, replay.game);
    } catch (const Libretro::CoreError& error) {
        std::fprintf(stderr, "kestrel: %s\n", error.what());
        return ReplayPlayer::UNPLAYABLE;
    }
    engine.Scenes().Register(ReplayScene::NAME, [&](Oak::Scene& scene) { ReplayScene::Build(scene, replay, core, outcome); });
    engine.Scenes().LoadSceneAsync(ReplayScene::NAME);
    std::printf("Replaying %s: %s, recorded with %s %s\n", options.replayFile->string().c_str(), replay.game.romName.c_str(),
                replay.game.coreName.c_str(), replay.game.coreVersion.c_str());
    RunUntilStopped(engine, options.frames);
    if (outcome->message.empty()) {
        outcome->message = "the replay was stopped after " + std::to_string(outcome->steps) + " steps";
    }
    std::printf("kestrel: %s (%.2f s)\n", outcome->message.c_str(), Oak::Time::RealtimeSinceStartup());
    std::fflush(stdout);
    return outcome->status;
}

} // namespace

int KestrelApp::Run(const LaunchOptions& options, LoaderExtras extras)
{
    Oak::Application::Configure(Oak::AppFolders::FromEnvironment(options.dataDir));
    if (options.replayFile) {
        return PlayReplay(options);
    }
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

    std::int64_t frames = RunUntilStopped(engine, options.frames);
    // A server this run started goes with it.
    Kestrel::LocalServer::Instance().Stop();

    std::printf("kestrel %s: %lld frames in %.2f s (%s); scenes: %s\n", std::string(Oak::Application::Version()).c_str(),
                static_cast<long long>(frames), Oak::Time::RealtimeSinceStartup(), engine.GetBackend().Name(),
                SceneNames(engine.Scenes()).c_str());
    std::fflush(stdout);
    return 0;
}
