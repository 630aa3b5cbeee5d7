/*
 * Checks when coroutine routines start, resume and end, by recording the frame number at which
 * they pass a mark. The fixture loads a scene and spends frame 1 on it, so a routine started by a
 * test runs its first stretch in frame 1 and the test's own RunFrames calls begin with frame 2.
 * Waits are driven by frames of a chosen length, which makes the expected frame numbers exact. The
 * engine's count of running routines shows whether finished or failed ones were let go.
 */
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/headless/TestHost.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace Oak;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// A component whose routines the tests hand in from outside.
class Runner : public Component {};

// The members are public because the routines reach them through a Routines pointer. A test body
// is a class derived from this one, and C++ does not let it use protected members through a
// pointer to the base.
class Routines : public testing::Test {
public:
    Routines()
    {
        host.Scenes().Register("Main", [](Scene&) {});
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(1);
        runner = &host.Scenes().GetSceneAt(0).CreateGameObject("runner").AddComponent<Runner>();
    }

    TestHost host;
    Runner* runner = nullptr;
    std::vector<std::int64_t> marks;

    void Mark() { marks.push_back(Time::FrameCount()); }
};

} // namespace

TEST_F(Routines, ARoutineRunsAtOnceToItsFirstWaitThenOncePerFrame)
{
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's own frame, while captures would stay in the lambda object, which is
    // gone once this statement ends.
    runner->StartRoutine([](Routines* f) -> Routine {
        for (int i = 0; i < 3; ++i) {
            f->Mark();
            co_await NextFrame{};
        }
    }(this));
    EXPECT_THAT(marks, ElementsAre(1));
    host.RunFrames(5);
    // The fourth resumption, in frame 4, leaves the loop without a mark, and the routine ends
    // there.
    EXPECT_THAT(marks, ElementsAre(1, 2, 3));
    EXPECT_EQ(host.GetEngine().Routines().Count(), 0u);
}

TEST_F(Routines, SecondsOfGameTimeAreMeasuredOnTheInjectedClock)
{
    runner->StartRoutine([](Routines* f) -> Routine {
        co_await WaitForSeconds{1.0};
        f->Mark();
    }(this));
    // Quarter-second frames: game time reaches 1 s in the fourth frame after the wait began.
    host.RunFrames(3, 250ms);
    EXPECT_TRUE(marks.empty());
    host.RunFrames(1, 250ms);
    EXPECT_THAT(marks, ElementsAre(5));
}

TEST_F(Routines, GameTimeLagsRealTimeWhenFramesAreLongerThanTheLongestStep)
{
    std::vector<std::string> order;
    runner->StartRoutine([](std::vector<std::string>* order) -> Routine {
        co_await WaitForSecondsRealtime{2.0};
        order->push_back("real");
    }(&order));
    runner->StartRoutine([](std::vector<std::string>* order) -> Routine {
        co_await WaitForSeconds{2.0};
        order->push_back("game");
    }(&order));
    // One-second frames advance game time by the longest step only.
    host.RunFrames(2, 1s);
    EXPECT_THAT(order, ElementsAre("real"));
    EXPECT_NEAR(Time::DeltaTime(), std::chrono::duration<float>(Time::MAXIMUM_DELTA_TIME).count(), 1e-6);
    // The game wait is still open after six frames and over after seven, so the longest step lies
    // between 2/7 s and just under 1/3 s.
    host.RunFrames(4, 1s);
    EXPECT_THAT(order, ElementsAre("real"));
    host.RunFrames(1, 1s);
    EXPECT_THAT(order, ElementsAre("real", "game"));
}

TEST_F(Routines, WaitUntilResumesInTheFirstFrameTheConditionHolds)
{
    bool open = false;
    runner->StartRoutine([](Routines* f, bool* open) -> Routine {
        co_await WaitUntil{[open] { return *open; }};
        f->Mark();
    }(this, &open));
    host.RunFrames(3);
    EXPECT_TRUE(marks.empty());
    open = true;
    host.RunFrames(1);
    EXPECT_THAT(marks, ElementsAre(5));
}

TEST_F(Routines, AnAwaitedRoutineRunsInsideItsCallerAndAnErrorIsLoggedAndEndsTheRoutine)
{
    KestrelTest::LogCapture logs;
    auto inner = [](Routines* f) -> Routine {
        f->Mark();
        co_await NextFrame{};
        f->Mark();
        throw std::runtime_error("inner failed");
    };
    runner->StartRoutine([](Routines* f, auto inner) -> Routine {
        // The throw happens in frame 2, inside the inner routine, and comes out of this co_await
        // as if the caller had thrown it.
        co_await inner(f);
        f->Mark();  // never reached: the error passes through
    }(this, inner));
    host.RunFrames(3);
    EXPECT_THAT(marks, ElementsAre(1, 2));
    EXPECT_EQ(logs.Count(LogLevel::Error, "inner failed"), 1);
    EXPECT_EQ(host.GetEngine().Routines().Count(), 0u);
}

TEST_F(Routines, RoutinesStopByHandleOrAllAtOnceAndWhenTheirComponentGoes)
{
    auto forever = [](Routines* f) -> Routine {
        while (true) {
            co_await NextFrame{};
            f->Mark();
        }
    };
    RoutineHandle first = runner->StartRoutine(forever(this));
    runner->StartRoutine(forever(this));
    host.RunFrames(1);
    // Starting ran both routines up to their first wait, which comes before the mark, so these two
    // marks are from frame 2.
    EXPECT_EQ(marks.size(), 2u);
    runner->StopRoutine(first);
    EXPECT_FALSE(host.GetEngine().Routines().IsRunning(first));
    host.RunFrames(1);
    EXPECT_EQ(marks.size(), 3u);
    runner->StopAllRoutines();
    host.RunFrames(1);
    EXPECT_EQ(marks.size(), 3u);

    runner->StartRoutine(forever(this));
    Component::Destroy(&runner->GetGameObject());
    host.RunFrames(3);
    EXPECT_EQ(marks.size(), 4u) << "one resumption in the frame the object was destroyed at the end of";
}

TEST_F(Routines, ARoutineThatStopsItselfEndsAtItsNextWait)
{
    runner->StartRoutine([](Routines* f, Runner* runner) -> Routine {
        // Stopping does not cut off the stretch that is running: the mark below is still made, and
        // the wait after it is never resumed.
        runner->StopAllRoutines();
        f->Mark();
        co_await NextFrame{};
        f->Mark();
    }(this, runner));
    host.RunFrames(2);
    EXPECT_THAT(marks, ElementsAre(1));
}

TEST_F(Routines, ARoutineCanWaitForASceneLoad)
{
    host.Scenes().Register("Other", [](Scene&) {});
    runner->StartRoutine([](Routines* f) -> Routine {
        // A load without a mode adds to the loaded scenes, so the runner and its routine survive
        // it.
        co_await Engine::Current().Scenes().LoadSceneAsync("Other");
        f->Mark();
    }(this));
    host.RunFrames(3);
    EXPECT_THAT(marks, ElementsAre(2));
}

TEST_F(Routines, NoRoutineStartsOnAnInactiveObject)
{
    KestrelTest::LogCapture logs;
    runner->GetGameObject().SetActive(false);
    // Calling the lambda only creates the routine. Its body waits for StartRoutine to run it,
    // which is why a refused start leaves no mark. The co_return is what makes this lambda a
    // coroutine, as it has no wait.
    RoutineHandle handle = runner->StartRoutine([](Routines* f) -> Routine {
        f->Mark();
        co_return;
    }(this));
    EXPECT_FALSE(handle);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(logs.Count(LogLevel::Warning, "inactive"), 1);
}
