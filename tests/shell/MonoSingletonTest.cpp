/*
 * Checks who becomes a MonoSingleton's instance, when it is cleared, and when a routine waiting
 * for it goes on. Destruction through the engine takes effect at the end of a frame, so those
 * checks run one first; DestroyInstance acts at once.
 */
#include "tests/shell/BusFixture.h"

#include "engine/Time.h"
#include "shell/MonoSingleton.h"

namespace {

class Solo : public MonoSingleton<Solo> {};

class Waiter : public Oak::Component {
public:
    std::int64_t finishedInFrame = 0;

    Oak::Routine WaitForSolo()
    {
        co_await Solo::WaitOnInstance();
        finishedInFrame = Oak::Time::FrameCount();
    }
};

using Singletons = KestrelTest::BusFixture;

} // namespace

TEST_F(Singletons, ASecondInstanceDestroysItsOwnObjectAndLeavesTheFirst)
{
    Solo& first = Main().CreateGameObject("first").AddComponent<Solo>();
    Oak::GameObject& duplicateObject = Main().CreateGameObject("second");
    // The reference turns false once its component is destroyed, so it can be tested after the
    // object is gone, where a plain reference could not.
    Oak::Ref<Solo> duplicate(&duplicateObject.AddComponent<Solo>());
    EXPECT_EQ(Solo::Instance(), &first);
    EXPECT_TRUE(duplicate) << "gone at the end of the frame, not at once";
    host.RunFrames(1);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(Main().Find("second"), nullptr);
    EXPECT_EQ(Solo::Instance(), &first) << "a destroyed duplicate leaves the instance alone";
}

TEST_F(Singletons, DestroyingTheLiveInstanceClearsIt)
{
    Solo& solo = Main().CreateGameObject("solo").AddComponent<Solo>();
    Oak::Component::Destroy(&solo.GetGameObject());
    host.RunFrames(1);
    EXPECT_EQ(Solo::Instance(), nullptr);
    Solo& next = Main().CreateGameObject("next").AddComponent<Solo>();
    EXPECT_EQ(Solo::Instance(), &next) << "a later one becomes the instance";
    Solo::DestroyInstance();
    EXPECT_EQ(Solo::Instance(), nullptr);
    EXPECT_EQ(Main().Find("next"), nullptr) << "destroyed at once";
}

TEST_F(Singletons, WaitOnInstanceEndsInTheFrameTheInstanceAppears)
{
    Waiter& waiter = Main().CreateGameObject("waiter").AddComponent<Waiter>();
    waiter.StartRoutine(waiter.WaitForSolo());
    host.RunFrames(2);
    // Still 0, the starting value, because the routine has not got past its wait.
    EXPECT_EQ(waiter.finishedInFrame, 0);
    Main().CreateGameObject("solo").AddComponent<Solo>();
    host.RunFrames(1);
    // The fixture ran frame 1 and the wait took frames 2 and 3, so the instance is first seen in
    // frame 4.
    EXPECT_EQ(waiter.finishedInFrame, 4);
    Solo::DestroyInstance();
}
