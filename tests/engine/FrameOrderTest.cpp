/*
 * Pins down the order in which the engine calls components within a frame, and what happens when
 * objects are switched, moved or destroyed between and during frames. Components write entries
 * such as "a:Update@3" to a shared log, where the number is the engine's frame count, and the
 * tests compare the whole log with an expected list. The fixture has already run one frame, so
 * entries made before a test runs its own frames carry 1 and its first frame is 2. Several tests
 * clear the log after set-up so that only the calls under study remain.
 */
#include "tests/engine/CallLog.h"

#include "engine/Application.h"
#include "engine/Scene.h"
#include "engine/headless/TestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Oak;
using KestrelTest::CallLog;
using KestrelTest::LoggingComponent;
using testing::ElementsAre;

namespace {

class FrameOrder : public testing::Test {
protected:
    FrameOrder()
    {
        // The scene is registered with an empty builder, so a test's own objects are the only ones
        // in it. The frame lets the asynchronous load finish; Main() dereferences the lookup and
        // needs the scene to be there.
        host.Scenes().Register("Main", [](Scene&) {});
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(1);
    }

    Scene& Main() { return *host.Scenes().GetSceneByName("Main"); }

    // Before the host, which logs to it as it shuts down.
    CallLog log;
    TestHost host;
};

// Writes the frame's later steps to the log: a routine after Update, and one at the end of the frame.
class StepMarker : public LoggingComponent {
public:
    using LoggingComponent::LoggingComponent;

protected:
    void Start() override
    {
        // The base class writes the "Start" entry, so it has to be called from the override.
        LoggingComponent::Start();
        StartRoutine(EveryFrame());
        StartRoutine(AtEndOfFrames());
    }

private:
    Routine EveryFrame()
    {
        while (true) {
            // Waiting before logging means that starting the routine writes nothing by itself. The
            // endless loop is ended from outside, when the engine stops the component's routines.
            co_await NextFrame{};
            Log("Routine");
        }
    }
    Routine AtEndOfFrames()
    {
        while (true) {
            co_await WaitForEndOfFrame{};
            Log("EndOfFrame");
        }
    }
};

} // namespace

TEST_F(FrameOrder, AddingAComponentWakesItAtOnceAndStartsItBeforeItsFirstUpdate)
{
    GameObject& object = Main().CreateGameObject("a");
    object.AddComponent<LoggingComponent>(log);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Awake@1", "a:OnEnable@1"));
    // These are frames 2 and 3: Start appears once, just ahead of the first Update, while Update
    // and LateUpdate repeat in both.
    host.RunFrames(2);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Awake@1", "a:OnEnable@1", "a:Start@2", "a:Update@2", "a:LateUpdate@2",
                                           "a:Update@3", "a:LateUpdate@3"));
}

TEST_F(FrameOrder, OneFrameRunsUpdateThenRoutinesThenLateUpdateThenEndOfFrameThenDestruction)
{
    GameObject& a = Main().CreateGameObject("a");
    a.AddComponent<StepMarker>(log);
    GameObject& b = Main().CreateGameObject("b");
    b.AddComponent<LoggingComponent>(log);
    host.RunFrames(1);
    // Drops the wake and start entries of frames 1 and 2, leaving frame 3 to be compared alone.
    log.Clear();

    Component::Destroy(&b);
    EXPECT_FALSE(b.IsDestroyed()) << "destruction waits for the end of the frame";
    host.RunFrames(1);
    // LateUpdate runs after every component's Update; the destroyed one is gone after the end of frame.
    EXPECT_THAT(log.Entries(), ElementsAre("a:Update@3", "b:Update@3", "a:Routine@3", "a:LateUpdate@3", "b:LateUpdate@3",
                                           "a:EndOfFrame@3", "b:OnDisable@3", "b:OnDestroy@3"));
    EXPECT_EQ(Main().Find("b"), nullptr);
}

TEST_F(FrameOrder, DeactivatingAnObjectDisablesItsComponentsAndStopsTheirRoutines)
{
    GameObject& parent = Main().CreateGameObject("parent");
    GameObject& child = parent.CreateChild("child");
    child.AddComponent<StepMarker>(log);
    host.RunFrames(2);
    // The two are StepMarker's routines, begun by its Start in frame 2.
    EXPECT_EQ(host.GetEngine().Routines().Count(), 2u);

    log.Clear();
    parent.SetActive(false);
    // The parent is the one switched off, yet the child's component is told at once, without a
    // frame in between; hence the number is still 3.
    EXPECT_THAT(log.Entries(), ElementsAre("child:OnDisable@3"));
    EXPECT_EQ(host.GetEngine().Routines().Count(), 0u);
    host.RunFrames(2);
    EXPECT_THAT(log.Entries(), ElementsAre("child:OnDisable@3"));

    parent.SetActive(true);
    host.RunFrames(1);
    // Frames 4 and 5 passed while the object was off, so OnEnable carries 5 and the next Update 6.
    // The routines were begun in Start, which does not run again, so no "Routine" or "EndOfFrame"
    // entry returns.
    EXPECT_THAT(log.Entries(), ElementsAre("child:OnDisable@3", "child:OnEnable@5", "child:Update@6", "child:LateUpdate@6"))
        << "no second Awake or Start";
}

TEST_F(FrameOrder, AComponentOnAnInactiveObjectWakesWhenTheObjectIsActivated)
{
    GameObject& object = Main().CreateGameObject("a");
    object.SetActive(false);
    object.AddComponent<LoggingComponent>(log);
    host.RunFrames(1);
    // Even Awake is held back while the object is inactive; it comes at activation, which falls
    // between frames 2 and 3 and so is logged with 2.
    EXPECT_TRUE(log.Entries().empty());
    object.SetActive(true);
    host.RunFrames(1);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Awake@2", "a:OnEnable@2", "a:Start@3", "a:Update@3", "a:LateUpdate@3"));
}

TEST_F(FrameOrder, ADisabledComponentGetsNoUpdateAndStartsWhenEnabled)
{
    auto& component = Main().CreateGameObject("a").AddComponent<LoggingComponent>(log);
    // Awake and OnEnable have already run inside AddComponent. Disabling before the first frame
    // therefore adds OnDisable but leaves Start pending until frame 3, the first frame that finds
    // the component enabled.
    component.SetEnabled(false);
    host.RunFrames(1);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Awake@1", "a:OnEnable@1", "a:OnDisable@1"));
    component.SetEnabled(true);
    host.RunFrames(1);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Awake@1", "a:OnEnable@1", "a:OnDisable@1", "a:OnEnable@2", "a:Start@3",
                                           "a:Update@3", "a:LateUpdate@3"));
}

TEST_F(FrameOrder, AnObjectSwitchedOffAndOnAgainBeforeItsStartStartsOnce)
{
    GameObject& object = Main().CreateGameObject("a");
    object.AddComponent<LoggingComponent>(log);
    // Both switches happen before any frame runs, so a pending start must be neither lost nor
    // queued twice.
    object.SetActive(false);
    object.SetActive(true);
    host.RunFrames(2);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Awake@1", "a:OnEnable@1", "a:OnDisable@1", "a:OnEnable@1", "a:Start@2", "a:Update@2",
                                           "a:LateUpdate@2", "a:Update@3", "a:LateUpdate@3"));
}

TEST_F(FrameOrder, DestroyingAnObjectDestroysItsChildrenAndRefsToThemTurnNull)
{
    GameObject& parent = Main().CreateGameObject("parent");
    auto& child = parent.CreateChild("child").AddComponent<LoggingComponent>(log);
    Ref<LoggingComponent> ref(&child);
    Ref<GameObject> parentRef(&parent);
    host.RunFrames(1);
    Component::Destroy(&parent);
    // Destroy only marks the object, so the reference still holds until the end of the next frame,
    // when parent and child go together.
    EXPECT_TRUE(ref);
    host.RunFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(parentRef);
    EXPECT_EQ(Main().RootCount(), 0u);
}

TEST_F(FrameOrder, DestroyingOneComponentLeavesItsObject)
{
    GameObject& object = Main().CreateGameObject("a");
    auto& doomed = object.AddComponent<LoggingComponent>(log);
    host.RunFrames(1);
    // Passing a component rather than its GameObject limits the destruction to that component; the
    // object stays findable at the same address.
    Component::Destroy(&doomed);
    host.RunFrames(1);
    EXPECT_EQ(object.ComponentCount(), 0u);
    EXPECT_EQ(Main().Find("a"), &object);
}

TEST_F(FrameOrder, MovingAnObjectUnderAnInactiveParentDisablesIt)
{
    GameObject& hidden = Main().CreateGameObject("hidden");
    hidden.SetActive(false);
    GameObject& object = Main().CreateGameObject("a");
    object.AddComponent<LoggingComponent>(log);
    log.Clear();
    // Nothing is switched off on the object itself; it becomes inactive through its new parent,
    // and its component hears of it immediately.
    object.SetParent(&hidden);
    EXPECT_THAT(log.Entries(), ElementsAre("a:OnDisable@1"));
    EXPECT_EQ(hidden.ChildCount(), 1u);
    object.SetParent(&object);
    EXPECT_EQ(object.GetParent(), &hidden) << "an object cannot become its own parent";
}

TEST_F(FrameOrder, WithoutFocusFramesPauseUnlessTheProgramRunsInTheBackground)
{
    Main().CreateGameObject("a").AddComponent<LoggingComponent>(log);
    host.RunFrames(1);
    log.Clear();
    // Script frames count the host's frames, of which two have run. Focus is lost at 3 and
    // regained at 5, so host frames 5 and 6 become engine frames 3 and 4, and both Blur and Focus
    // are logged with 2.
    host.Script().Focus(3, false).Focus(5, true);
    host.RunFrames(4);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Blur@2", "a:Focus@2", "a:Update@3", "a:LateUpdate@3", "a:Update@4", "a:LateUpdate@4"))
        << "the host's frames 3 and 4 are paused, so the engine's frame count holds still";

    Application::SetRunInBackground(true);
    log.Clear();
    // Host frame 7 is the next to run. With background running on, Blur is still reported but
    // engine frames 5 and 6 go ahead.
    host.Script().Focus(7, false);
    host.RunFrames(2);
    EXPECT_THAT(log.Entries(), ElementsAre("a:Blur@4", "a:Update@5", "a:LateUpdate@5", "a:Update@6", "a:LateUpdate@6"));
}

TEST_F(FrameOrder, PassesKeepTheWakeOrderAsComponentsComeAndGoAndChangesInAPassWaitForTheNext)
{
    // In its Update, switches one object off and another on.
    struct Switcher : LoggingComponent {
        // Takes references to the pointers, not their values, because the test creates the two
        // target objects after this component and fills the pointers in later.
        Switcher(CallLog& log, GameObject*& off, GameObject*& on) : LoggingComponent(log), m_off(off), m_on(on) {}
        void Update() override
        {
            LoggingComponent::Update();
            m_off->SetActive(false);
            m_on->SetActive(true);
        }
        GameObject*& m_off;
        GameObject*& m_on;
    };
    GameObject* later = nullptr;
    GameObject* hidden = nullptr;
    GameObject& a = Main().CreateGameObject("a");
    a.AddComponent<LoggingComponent>(log);
    auto& b = Main().CreateGameObject("b").AddComponent<LoggingComponent>(log);
    GameObject& c = Main().CreateGameObject("c");
    c.AddComponent<LoggingComponent>(log);
    host.RunFrames(1);

    // Off and on again between frames: each keeps its place.
    a.SetActive(false);
    b.SetEnabled(false);
    a.SetActive(true);
    b.SetEnabled(true);
    c.SetActive(false);
    host.RunFrames(1);
    log.Clear();
    c.SetActive(true);
    host.RunFrames(1);
    // "a" and "b" were switched off and on separately, yet still run ahead of "c" in the order in
    // which they first woke.
    EXPECT_THAT(log.Entries(), ElementsAre("c:OnEnable@3", "a:Update@4", "b:Update@4", "c:Update@4", "a:LateUpdate@4",
                                           "b:LateUpdate@4", "c:LateUpdate@4"));

    // Within a pass: one switched off before its turn gets no call; one switched on waits
    // for the next pass.
    auto& switcher = Main().CreateGameObject("s").AddComponent<Switcher>(log, later, hidden);
    // Keeps Update from following the pointers while they are still null. The switcher is
    // nevertheless created before "off" and "on", so it comes ahead of both in the wake order.
    switcher.SetEnabled(false);
    later = &Main().CreateGameObject("off");
    later->AddComponent<LoggingComponent>(log);
    hidden = &Main().CreateGameObject("on");
    hidden->AddComponent<LoggingComponent>(log);
    // Lets "off" and "on" have their Start in frame 5, so the only Start in frame 6 is the
    // switcher's.
    host.RunFrames(1);
    hidden->SetActive(false);
    switcher.SetEnabled(true);
    log.Clear();
    host.RunFrames(1);
    // "off" loses its Update although the pass had begun, and gets no LateUpdate either. "on"
    // misses the Update pass in which it was enabled but joins the LateUpdate pass of the same
    // frame.
    EXPECT_THAT(log.Entries(), ElementsAre("s:Start@6", "a:Update@6", "b:Update@6", "c:Update@6", "s:Update@6", "off:OnDisable@6",
                                           "on:OnEnable@6", "a:LateUpdate@6", "b:LateUpdate@6", "c:LateUpdate@6", "s:LateUpdate@6",
                                           "on:LateUpdate@6"));
}
