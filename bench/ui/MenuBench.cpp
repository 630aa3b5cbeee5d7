// The menu's start list with every supported set found: building it (cards, layout, the
// frames drawn meanwhile) frame by frame against the 60 Hz budget, and scrolling a list
// of 1771 cards against one of 20 at the same speed, on the headless host. Frames are
// timed in the CPU time of the thread that runs them, so that a busy machine does not
// count against the program.
#include "catalogue/RomDefinitions.h"
#include "catalogue/RomList.h"
#include "catalogue/RomManager.h"
#include "engine/GameObject.h"
#include "engine/headless/TestHost.h"
#include "engine/ui/ScrollRect.h"
#include "net/ServerManager.h"
#include "scenes/MenuScene.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "tests/catalogue/RomFolderGenerator.h"
#include "ui/MenuGameEntryList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;
// A brisk scroll: layout units per frame, up and down the list.
constexpr float SCROLL_UNITS_PER_FRAME = 24.0f;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<std::string> AllRomNames()
{
    RomList romList;
    RomDefinitions::PopulateRomList(romList);
    return romList.RomNameList();
}

// A host with the long-lived singletons, offline, and a ROM folder of `count` sets.
struct MenuHost {
    explicit MenuHost(std::size_t count)
    {
        RomManager::SetInstance(std::make_unique<RomManager>(std::make_shared<Oak::FileExplorer>()));
        KestrelTest::RomFolderGenerator folder(host.DataDir() / "roms");
        folder.AddArchives(KestrelTest::RomFolderGenerator::Spread(AllRomNames(), count));
        RomManager::Instance().SetRomPath(folder.Folder().string());
        RomManager::Instance().GetFoundRomCount();
        host.Scenes().Register("Boot", [](Oak::Scene& scene) {
            Oak::GameObject& root = scene.CreateGameObject("Boot");
            root.CreateChild("GameFlowManager").AddComponent<GameFlowManager>();
            root.CreateChild("EventManager").AddComponent<EventManager>();
            root.CreateChild("ServerManager").AddComponent<ServerManager>();
        });
        host.Scenes().Register(MenuScene::NAME, &MenuScene::Build);
        host.Scenes().LoadSceneAsync("Boot");
        host.RunFrames(1);
        ServerManager::Instance()->SetOfflineMode();
    }
    ~MenuHost() { RomManager::SetInstance(nullptr); }

    // CPU time of one frame, in milliseconds.
    double TimedFrame()
    {
        double start = ThreadCpuMs();
        host.RunFrames(1);
        return ThreadCpuMs() - start;
    }

    MenuGameEntryList& List() { return *host.Scenes().GetSceneByName(MenuScene::NAME)->GetRoot(0).GetComponentInChildren<MenuGameEntryList>(); }
    Oak::ScrollRect& Scroll() { return *host.Scenes().GetSceneByName(MenuScene::NAME)->GetRoot(0).GetComponentInChildren<Oak::ScrollRect>(); }

    Oak::TestHost host;
};

// From the menu's load to the last deferred picture: every frame's time.
void BM_BuildStartListOf1771(benchmark::State& state)
{
    MenuHost menu(1771);
    double worst = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (Oak::Scene* shown = menu.host.Scenes().GetSceneByName(MenuScene::NAME)) {
            menu.host.Scenes().UnloadSceneAsync(*shown);
            menu.host.RunFrames(2);
        }
        state.ResumeTiming();
        menu.host.Scenes().LoadSceneAsync(MenuScene::NAME, Oak::LoadSceneMode::Additive);
        int taken = 0;
        do {
            worst = std::max(worst, menu.TimedFrame());
            ++taken;
        } while (!menu.List().IsBuilt() && taken < 10000);
        frames = taken;
        if (menu.List().Entries().size() != 1771) {
            state.SkipWithError("the list did not hold every set");
        }
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames"] = frames;
    state.counters["within_budget"] = worst <= FRAME_BUDGET_MS ? 1.0 : 0.0;
}
BENCHMARK(BM_BuildStartListOf1771)->Unit(benchmark::kMillisecond)->Iterations(3);

// Frames of a built list while it scrolls down and up again at the same speed whatever
// its length, per frame.
double ScrollFrameMs(std::size_t count, int frames)
{
    MenuHost menu(count);
    menu.host.Scenes().LoadSceneAsync(MenuScene::NAME, Oak::LoadSceneMode::Additive);
    menu.host.RunFrames(1);
    while (!menu.List().IsBuilt()) {
        menu.host.RunFrames(1);
    }
    const float range = menu.Scroll().ScrollableHeight();
    if (range <= 0.0f) {
        return 0.0;
    }
    double total = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        // Down, and back up where the list ends.
        float travelled = std::fmod(SCROLL_UNITS_PER_FRAME * static_cast<float>(frame), 2.0f * range);
        float fromTop = travelled <= range ? travelled : 2.0f * range - travelled;
        menu.Scroll().SetVerticalNormalizedPosition(1.0f - fromTop / range);
        total += menu.TimedFrame();
    }
    return total / frames;
}

void BM_ScrollFrame1771To20(benchmark::State& state)
{
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state) {
        small = ScrollFrameMs(20, 600);
        large = ScrollFrameMs(1771, 600);
    }
    state.counters["frame_ms_20"] = small;
    state.counters["frame_ms_1771"] = large;
    state.counters["ratio_1771_to_20"] = small > 0.0 ? large / small : 0.0;
}
BENCHMARK(BM_ScrollFrame1771To20)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
