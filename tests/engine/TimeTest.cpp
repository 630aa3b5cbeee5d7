/*
 * Checks frame time, real time, smoothed time and UTC time against a clock that the tests move by
 * hand. Since that clock moves by exact amounts, durations can be compared for equality instead of
 * within a tolerance. RunFrames sets the frame length directly, while Run derives it from the
 * target frame rate.
 */
#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/headless/TestHost.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Oak;
using namespace std::chrono_literals;

TEST(Time, FramesOfTheHostHaveExactlyTheirLength)
{
    TestHost host;
    host.RunFrames(3, 20ms);
    EXPECT_EQ(Time::FrameCount(), 3);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.02f);
    EXPECT_EQ(Time::GameTimeExact(), 60ms);
    EXPECT_EQ(Time::RealtimeExact(), 60ms);
    // The smoothed value is already right after three equal frames, so it does not climb from
    // zero.
    EXPECT_FLOAT_EQ(Time::SmoothDeltaTime(), 0.02f);
}

TEST(Time, RealTimeMovesWithinAFrameAndGameTimeDoesNot)
{
    TestHost host;
    host.RunFrames(1, 10ms);
    // Moves the clock between two frames: real time is read from it directly, game time waits for
    // the next frame.
    host.GetClock().Advance(5ms);
    EXPECT_EQ(Time::RealtimeExact(), 15ms);
    EXPECT_EQ(Time::GameTimeExact(), 10ms);
}

TEST(Time, SmoothDeltaTimeFollowsAChangeOfFrameLengthGradually)
{
    TestHost host;
    host.RunFrames(10, 10ms);
    host.RunFrames(1, 50ms);
    EXPECT_GT(Time::SmoothDeltaTime(), 0.01f);
    EXPECT_LT(Time::SmoothDeltaTime(), 0.05f);
    host.RunFrames(60, 50ms);
    EXPECT_NEAR(Time::SmoothDeltaTime(), 0.05f, 1e-4);
}

TEST(Time, ARunnerPacesFramesToTheTargetRateOnItsClock)
{
    TestHost host;
    Application::SetTargetFrameRate(50);
    Clock::Duration before = host.GetClock().Now();
    EXPECT_EQ(host.GetEngine().Run(10), 10);
    // 50 frames a second make 20 ms a frame, and ten of them 200 ms.
    EXPECT_EQ(host.GetClock().Now() - before, 200ms);
}

TEST(Time, AnUnpacedRunnerGoesFromFrameToFrameWithoutWaiting)
{
    TestHost::Options options;
    options.paced = false;
    TestHost host(options);
    Application::SetTargetFrameRate(50);
    Clock::Duration before = host.GetClock().Now();
    EXPECT_EQ(host.GetEngine().Run(10), 10);
    EXPECT_EQ(host.GetClock().Now() - before, Clock::Duration::zero());
    // Game time moves as in a paced run, so waits in game time take as many frames.
    EXPECT_EQ(Time::GameTimeExact(), 200ms);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.02f);
}

TEST(Time, TheUtcClockIsTheWallClockAtTheStartMovedOnByTheEngineClock)
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;
    auto wallTicks = [] {
        return UNIX_EPOCH_TICKS + std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    // Wall time is read on both sides of building the host, so the start time it takes must lie
    // between the two readings.
    std::int64_t before = wallTicks();
    TestHost host;
    std::int64_t after = wallTicks();
    std::int64_t start = Time::UtcNowTicks();
    EXPECT_GE(start, before);
    EXPECT_LE(start, after);
    host.GetClock().Advance(3s);
    // A tick is a ten-millionth of a second, so 3 s are 30,000,000 ticks.
    EXPECT_EQ(Time::UtcNowTicks() - start, 30'000'000) << "the manual clock alone moves it";
}
