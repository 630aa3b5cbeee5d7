/*
 * Feeds scripted platform events to a test host and reads the input state after each frame, as a
 * component would see it. Keys and pointers are given by the host frame in which they happen,
 * counted from 1, so a test must run frames up to that number before the event shows.
 */
#include "engine/Input.h"
#include "engine/headless/TestHost.h"

#include <gtest/gtest.h>

using namespace Oak;

TEST(Input, KeysAreHeldPressedAndReleasedPerFrame)
{
    TestHost host;
    Input& input = host.GetEngine().GetInput();
    // Key 32 goes down in frame 2 and stays for two frames: held in 2 and 3, released in 4.
    host.Script().Hold(2, 32, 2);
    host.RunFrames(1);
    EXPECT_FALSE(input.GetKey(32));
    host.RunFrames(1);
    EXPECT_TRUE(input.GetKey(32));
    EXPECT_TRUE(input.GetKeyDown(32));
    EXPECT_TRUE(input.AnyKeyDown());
    host.RunFrames(1);
    EXPECT_TRUE(input.GetKey(32));
    // GetKeyDown holds for the frame of the press alone, while GetKey goes on.
    EXPECT_FALSE(input.GetKeyDown(32));
    host.RunFrames(1);
    EXPECT_FALSE(input.GetKey(32));
    EXPECT_TRUE(input.GetKeyUp(32));
    EXPECT_FALSE(input.AnyKey());
}

TEST(Input, APressAndReleaseWithinOneFrameBothShow)
{
    TestHost host;
    // Both events fall in one frame. The key ends up not held, yet neither edge is lost, so a
    // quick tap is still noticed.
    host.Script().KeyDown(1, 13).KeyUp(1, 13);
    host.RunFrames(1);
    Input& input = host.GetEngine().GetInput();
    EXPECT_TRUE(input.GetKeyDown(13));
    EXPECT_TRUE(input.GetKeyUp(13));
    EXPECT_FALSE(input.GetKey(13));
}

TEST(Input, AxesKeepTheirLastValueWithinMinusOneAndOne)
{
    TestHost host;
    // -3 is clamped to -1. Axis1 gets no event in frame 2, so it shows that a value stays.
    host.Script().Axis(1, "Axis1", 0.5f).Axis(2, "Axis2", -3.0f);
    host.RunFrames(2);
    Input& input = host.GetEngine().GetInput();
    EXPECT_FLOAT_EQ(input.GetAxis("Axis1"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Axis2"), -1.0f);
    // An axis that has had no event reads as zero.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST(Input, OutOfRangeKeyCodesAreIgnored)
{
    TestHost host;
    // One code below the range and the first one past it, since the limit itself is excluded.
    host.Script().KeyDown(1, -5).KeyDown(1, Input::KEY_CODE_LIMIT);
    host.RunFrames(1);
    EXPECT_FALSE(host.GetEngine().GetInput().AnyKey());
}

TEST(Input, KeyCodeZeroIsNoKey)
{
    TestHost host;
    host.Script().KeyDown(1, 0);
    host.RunFrames(1);
    Input& input = host.GetEngine().GetInput();
    EXPECT_FALSE(input.GetKey(KeyCode::None));
    EXPECT_FALSE(input.GetKeyDown(0));
    EXPECT_FALSE(input.AnyKeyDown());
}

TEST(Input, PointersGoThroughTheirPhases)
{
    TestHost host;
    using Type = PlatformEvent::Type;
    host.Script()
        .At(1, PlatformEvent::Pointer(Type::PointerDown, 7, 10, 20))
        .At(3, PlatformEvent::Pointer(Type::PointerMove, 7, 15, 20))
        .At(4, PlatformEvent::Pointer(Type::PointerUp, 7, 15, 22));
    Input& input = host.GetEngine().GetInput();
    std::vector<TouchPhase> phases;
    for (int frame = 1; frame <= 5; ++frame) {
        host.RunFrames(1);
        // With no touch, Began is stored as a filler, because GetTouch(0) would have nothing to
        // return.
        phases.push_back(input.TouchCount() ? input.GetTouch(0).phase : TouchPhase::Began);
        if (frame == 3) {
            // The pointer moved from x 10 to 15.
            EXPECT_FLOAT_EQ(input.GetTouch(0).deltaPosition.x, 5.0f);
        }
    }
    // Frame 2 has no event, hence Stationary. The touch is still listed in the frame it ends and
    // gone in the next, so the last Began is the filler.
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Moved, TouchPhase::Ended,
                                               TouchPhase::Began}));
    EXPECT_EQ(input.TouchCount(), 0);
}
