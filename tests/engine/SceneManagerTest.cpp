/*
 * Checks how scenes are loaded, listed, unloaded and destroyed, and in which order their
 * components hear of it. The fixture registers three scenes whose builders create one object with
 * a component that writes its calls to a shared log, as object, call and frame number. Load and
 * unload requests are queued and carried out at the start of the next frame, so a test makes its
 * requests, runs a frame and then compares the loaded names and the log.
 */
#include "tests/engine/CallLog.h"

#include "engine/Scene.h"
#include "engine/headless/TestHost.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Oak;
using KestrelTest::CallLog;
using KestrelTest::LoggingComponent;
using testing::ElementsAre;

namespace {

// Finds its sibling in Awake: every object of a scene exists before any wakes up.
class SiblingFinder : public Component {
public:
    bool foundSibling = false;

protected:
    void Awake() override { foundSibling = GetGameObject().GetScene().Find("second") != nullptr; }
};

class Scenes : public testing::Test {
protected:
    Scenes()
    {
        for (const char* name : {"A", "B", "C"}) {
            // The builder runs later, when the scene is loaded. Capturing the name pointer is
            // enough because it points to a string literal, which lives as long as the program.
            host.Scenes().Register(name, [this, name](Scene& scene) {
                scene.CreateGameObject(std::string(name) + "-object").AddComponent<LoggingComponent>(log);
            });
        }
    }

    std::vector<std::string> LoadedNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < host.Scenes().SceneCount(); ++i) {
            // A scene that is listed but still waiting for its load gets a question mark, so one
            // list shows order and state together.
            names.push_back(host.Scenes().GetSceneAt(i).GetName() + (host.Scenes().GetSceneAt(i).IsLoaded() ? "" : "?"));
        }
        return names;
    }

    // Before the host, which logs to it as it shuts down.
    CallLog log;
    TestHost host;
};

} // namespace

TEST_F(Scenes, ALoadCompletesAtTheStartOfTheNextFrameAndItsComponentsStartThatFrame)
{
    auto operation = host.Scenes().LoadSceneAsync("A");
    EXPECT_FALSE(operation->IsDone());
    EXPECT_THAT(LoadedNames(), ElementsAre("A?")) << "listed while it waits";
    host.RunFrames(1);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(operation->Failed());
    EXPECT_THAT(LoadedNames(), ElementsAre("A"));
    EXPECT_THAT(log.Entries(), ElementsAre("A-object:Awake@1", "A-object:OnEnable@1", "A-object:Start@1", "A-object:Update@1",
                                           "A-object:LateUpdate@1"));
}

TEST_F(Scenes, AdditiveScenesKeepTheOrderTheyWereAskedForAndUnloadInOrder)
{
    host.Scenes().LoadSceneAsync("A");
    host.Scenes().LoadSceneAsync("B");
    host.Scenes().LoadSceneAsync("C");
    host.RunFrames(1);
    EXPECT_THAT(LoadedNames(), ElementsAre("A", "B", "C"));
    EXPECT_EQ(host.Scenes().GetActiveScene()->GetName(), "A");

    log.Clear();
    host.Scenes().UnloadSceneAsync("C");
    host.Scenes().UnloadSceneAsync("B");
    // The first request for B is still pending here, so B is listed yet can no longer be unloaded.
    EXPECT_TRUE(host.Scenes().UnloadSceneAsync("B")->Failed()) << "asked for already";
    host.RunFrames(1);
    EXPECT_THAT(LoadedNames(), ElementsAre("A"));
    // C goes before B because it was asked for first. The unloads are done before A gets its
    // Update of frame 2.
    EXPECT_THAT(log.Entries(), ElementsAre("C-object:OnDisable@2", "C-object:OnDestroy@2", "B-object:OnDisable@2",
                                           "B-object:OnDestroy@2", "A-object:Update@2", "A-object:LateUpdate@2"));
}

TEST_F(Scenes, ASingleLoadReplacesEveryOtherScene)
{
    host.Scenes().LoadSceneAsync("A");
    host.Scenes().LoadSceneAsync("B");
    host.RunFrames(1);
    host.Scenes().LoadSceneAsync("C", LoadSceneMode::Single);
    host.RunFrames(1);
    EXPECT_THAT(LoadedNames(), ElementsAre("C"));
}

TEST_F(Scenes, AnUnknownSceneLogsAnErrorAndChangesNothing)
{
    KestrelTest::LogCapture logs;
    host.Scenes().LoadSceneAsync("A");
    host.RunFrames(1);
    auto operation = host.Scenes().LoadSceneAsync("Nowhere");
    // The failure is known at once, without a frame in between, unlike a load that is queued.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(operation->Failed());
    EXPECT_EQ(logs.Count(LogLevel::Error, "\"Nowhere\""), 1);
    host.RunFrames(1);
    EXPECT_THAT(LoadedNames(), ElementsAre("A"));
}

TEST_F(Scenes, EveryObjectOfASceneExistsBeforeTheFirstWakesUp)
{
    SiblingFinder* finder = nullptr;
    host.Scenes().Register("Pair", [&finder](Scene& scene) {
        // The finder is created before its sibling. If Awake ran as soon as the component was
        // added, "second" would not exist yet and the search would fail.
        finder = &scene.CreateGameObject("first").AddComponent<SiblingFinder>();
        scene.CreateGameObject("second");
    });
    host.Scenes().LoadSceneAsync("Pair");
    host.RunFrames(1);
    ASSERT_NE(finder, nullptr);
    EXPECT_TRUE(finder->foundSibling);
}

TEST_F(Scenes, ALoadAndAnUnloadAskedForInOneFrameCompleteInThatOrder)
{
    host.Scenes().LoadSceneAsync("A");
    host.Scenes().LoadSceneAsync("B");
    // B has not been loaded at this point, but a scene waiting for its load can be unloaded too.
    // It is built and then destroyed within frame 1.
    host.Scenes().UnloadSceneAsync("B");
    host.RunFrames(1);
    EXPECT_THAT(LoadedNames(), ElementsAre("A"));
    EXPECT_THAT(log.Entries(), testing::Contains("B-object:OnDestroy@1"));
}

TEST_F(Scenes, StoppingTheEngineDestroysEveryScene)
{
    host.Scenes().LoadSceneAsync("A");
    host.RunFrames(1);
    log.Clear();
    // No frame runs during the shutdown, so its calls still carry frame number 1.
    host.Shutdown();
    EXPECT_THAT(log.Entries(), ElementsAre("A-object:OnDisable@1", "A-object:OnDestroy@1"));
}
