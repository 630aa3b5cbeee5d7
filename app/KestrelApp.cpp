#include "app/KestrelApp.h"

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
#include "net/ServerList.h"
#include "net/ServerPing.h"
#include "scenes/LoaderScene.h"
#include "scenes/SceneRegistry.h"

#include <atomic>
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
    Oak::Engine engine(std::move(backend), std::make_shared<Oak::SystemClock>());
    SceneRegistry::RegisterAll(engine.Scenes());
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
