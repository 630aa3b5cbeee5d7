/*
 * Keeps the program's time in one shared state. Start must come before BeginFrame or SkipFrame,
 * which read its clock. Delta, smoothed delta, game time and frame count change only when a frame
 * begins or is skipped, or at Start and Stop, while real time is read from the clock at each call.
 */
#include "engine/Time.h"

#include <algorithm>
#include <chrono>

namespace Oak {

namespace {

using Duration = Clock::Duration;

struct TimeState {
    // Not owned; it must outlive its use here, until Stop or another Start.
    Clock* clock = nullptr;
    Duration startedAt{0};
    std::int64_t utcTicksAtStart = 0;
    Duration lastFrameAt{0};
    Duration delta{0};
    Duration gameTime{0};
    double smoothDelta = 0.0;
    std::int64_t frameCount = 0;
};

TimeState s_state;

constexpr double SMOOTHING = 0.2;

// From 0001-01-01 to 1970-01-01, in 100-nanosecond ticks.
constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;

using Tick = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

std::int64_t WallClockTicks()
{
    return UNIX_EPOCH_TICKS + std::chrono::duration_cast<Tick>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double Seconds(Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

} // namespace

float Time::DeltaTime() { return static_cast<float>(Seconds(s_state.delta)); }
float Time::SmoothDeltaTime() { return static_cast<float>(s_state.smoothDelta); }
double Time::GameTime() { return Seconds(s_state.gameTime); }
Clock::Duration Time::GameTimeExact() { return s_state.gameTime; }
std::int64_t Time::FrameCount() { return s_state.frameCount; }

double Time::RealtimeSinceStartup()
{
    return Seconds(RealtimeExact());
}

Clock::Duration Time::RealtimeExact()
{
    return s_state.clock ? s_state.clock->Now() - s_state.startedAt : Duration{0};
}

std::int64_t Time::UtcNowTicks()
{
    if (!s_state.clock) {
        return WallClockTicks();
    }
    // The wall clock is read once, at Start, and advanced by the given clock, so later changes to
    // the system time do not shift it.
    return s_state.utcTicksAtStart + std::chrono::duration_cast<Tick>(RealtimeExact()).count();
}

void Time::Start(Clock& clock)
{
    s_state = TimeState{};
    s_state.clock = &clock;
    s_state.startedAt = clock.Now();
    s_state.utcTicksAtStart = WallClockTicks();
    // Makes the first frame's delta run from the start.
    s_state.lastFrameAt = s_state.startedAt;
}

void Time::Stop()
{
    s_state = TimeState{};
}

void Time::BeginFrame(std::optional<Clock::Duration> fixedDelta)
{
    Duration now = s_state.clock->Now();
    // A long stall counts as at most the maximum; a fixed delta is taken as given.
    s_state.delta = fixedDelta ? *fixedDelta : std::min(now - s_state.lastFrameAt, MAXIMUM_DELTA_TIME);
    s_state.lastFrameAt = now;
    s_state.gameTime += s_state.delta;
    double delta = Seconds(s_state.delta);
    // The first frame sets the value; later ones move it a fifth of the way, so 0.010 with a delta
    // of 0.020 becomes 0.012.
    s_state.smoothDelta = s_state.frameCount == 0 ? delta : s_state.smoothDelta + SMOOTHING * (delta - s_state.smoothDelta);
    ++s_state.frameCount;
}

void Time::SkipFrame()
{
    // Moving the mark keeps the skipped time out of the next delta; game time and the frame count
    // stay as they are.
    s_state.lastFrameAt = s_state.clock->Now();
    s_state.delta = Duration{0};
}

} // namespace Oak
