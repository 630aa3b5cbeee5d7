#pragma once

#include "engine/Clock.h"

#include <cstdint>
#include <optional>

namespace Oak {

// Frame timing as the components see it. The engine moves it once per displayed frame;
// everything but RealtimeSinceStartup holds still within a frame.
class Time {
public:
    // Longest step of game time one frame may take: after a stall the game slows down
    // instead of jumping ahead.
    static constexpr Clock::Duration MAXIMUM_DELTA_TIME = std::chrono::milliseconds(333);

    // Seconds the current frame advances game time by.
    static float DeltaTime();
    // DeltaTime averaged over recent frames.
    static float SmoothDeltaTime();
    // Seconds of game time since the engine started: the sum of the frames' DeltaTime.
    static double GameTime();
    static Clock::Duration GameTimeExact();
    // Seconds of real time since the engine started, read from the clock at each call.
    static double RealtimeSinceStartup();
    static Clock::Duration RealtimeExact();
    // Frames run so far, counting the current one.
    static std::int64_t FrameCount();
    // The UTC clock in 100-nanosecond ticks since 0001-01-01, as the server protocol
    // counts: the wall clock read when the engine started, moved on by the engine's clock
    // (so a test's manual clock drives it too). Without an engine, the wall clock itself.
    static std::int64_t UtcNowTicks();

private:
    friend class Engine;

    static void Start(Clock& clock);
    static void Stop();
    // `fixedDelta`: the frame's step of game time, instead of the real time since the last
    // frame (for frames run one after the other unpaced).
    static void BeginFrame(std::optional<Clock::Duration> fixedDelta = std::nullopt);
    // A frame in which the game is paused (no focus): only real time moves on.
    static void SkipFrame();
};

} // namespace Oak
