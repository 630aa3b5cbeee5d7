#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/headless/TestHost.h"
#include "shell/EventManager.h"
#include "shell/KestrelLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Notes when its scene's objects wake up and go.
class SceneProbe : public Oak::Component {
public:
    explicit SceneProbe(std::vector<std::string>& log) : m_log(log) {}

protected:
    void Awake() override { m_log.push_back("+" + GetGameObject().GetScene().GetName() + "@" + std::to_string(Oak::Time::FrameCount())); }
    void OnDestroy() override { m_log.push_back("-" + GetGameObject().GetScene().GetName()); }

private:
    std::vector<std::string>& m_log;
};

// Ten-millisecond frames keep the arithmetic plain: a restart begun in frame f resumes
// after its 0.1 s wait in frame f + 10 and "Boot" is there in frame f + 11.
class Boot : public testing::Test {
protected:
    static constexpr Oak::Clock::Duration FRAME = 10ms;

    Boot()
    {
        for (const char* name : {"Boot", "Menu", "Game"}) {
            host.Scenes().Register(name, [this](Oak::Scene& scene) {
                Oak::GameObject& root = scene.CreateGameObject("root");
                root.AddComponent<SceneProbe>(log);
                if (scene.GetName() == "Boot") {
                    root.AddComponent<EventManager>();
                }
            });
        }
        host.Scenes().Register("Loader", [](Oak::Scene& scene) { scene.CreateGameObject("loader").AddComponent<KestrelLoader>(); });
        // As at the program's start.
        KestrelLoader::ForceRestart();
        host.Scenes().LoadSceneAsync("Loader");
    }

    void Run(std::int64_t frames) { host.RunFrames(frames, FRAME); }

    std::vector<std::string> SceneNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < host.Scenes().SceneCount(); ++i) {
            names.push_back(host.Scenes().GetSceneAt(i).GetName());
        }
        return names;
    }

    void LoadScreens()
    {
        host.Scenes().LoadSceneAsync("Menu");
        host.Scenes().LoadSceneAsync("Game");
        Run(1);
        log.clear();
    }

    std::vector<std::string> log;
    Oak::TestHost host;
};

} // namespace

TEST_F(Boot, TheFirstUpdateOfTheLoaderLoadsBootATenthOfASecondLater)
{
    Run(1);
    EXPECT_NE(KestrelLoader::Instance(), nullptr);
    Run(10);
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot")) << "asked for in frame 11";
    EXPECT_TRUE(log.empty());
    Run(1);
    EXPECT_THAT(log, ElementsAre("+Boot@12"));
    EXPECT_NE(EventManager::Instance(), nullptr);
}

TEST_F(Boot, ARestartUnloadsFromTheLastSceneToTheSecondAndBringsBootBackOnce)
{
    Run(12);
    LoadScreens();
    EventManager* before = EventManager::Instance();
    ASSERT_NE(before, nullptr);

    KestrelLoader::ForceRestart();
    KestrelLoader::ForceRestart();
    Run(1);  // the loader's update starts the routine, which asks for the unloads
    Run(1);  // they complete
    EXPECT_THAT(log, ElementsAre("-Game", "-Menu", "-Boot"));
    EXPECT_THAT(SceneNames(), ElementsAre("Loader"));
    EXPECT_EQ(EventManager::Instance(), nullptr);
    Run(10);
    EXPECT_THAT(log, ElementsAre("-Game", "-Menu", "-Boot", "+Boot@25"));
    EXPECT_NE(EventManager::Instance(), nullptr);
    Run(20);
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot")) << "one restart for two requests";
}

TEST_F(Boot, ARestartDuringARestartStartsOver)
{
    Run(12);
    LoadScreens();
    KestrelLoader::ForceRestart();
    Run(5);  // the first restart has unloaded everything and is waiting
    KestrelLoader::ForceRestart();
    Run(11);  // the first restart would have brought "Boot" back in frame 25
    EXPECT_THAT(log, ElementsAre("-Game", "-Menu", "-Boot")) << "the first wait was cut short";
    Run(1);
    EXPECT_THAT(log, ElementsAre("-Game", "-Menu", "-Boot", "+Boot@30"));
    Run(20);
    EXPECT_THAT(SceneNames(), ElementsAre("Loader", "Boot"));
}
