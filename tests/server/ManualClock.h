#pragma once

#include "server/ServerClock.h"

namespace KestrelTest {

// A clock that moves only when the test moves it.
class ManualClock : public KestrelServer::ServerClock {
public:
    std::int64_t UtcTicks() const override { return m_utcTicks; }
    Steady SteadyNow() const override { return m_steady; }

    void Advance(std::chrono::nanoseconds duration)
    {
        m_utcTicks += duration.count() / 100;
        m_steady += std::chrono::duration_cast<Steady::duration>(duration);
    }
    // Moves on by whole frame steps of a room's clock (rounded up to whole ticks).
    void AdvanceSteps(int steps)
    {
        std::int64_t ticks = (std::int64_t(steps) * 10'000'000 + 59) / 60;
        Advance(std::chrono::nanoseconds(ticks * 100));
    }

private:
    // 2025-01-01 00:00 UTC.
    std::int64_t m_utcTicks = 1'735'689'600LL * 10'000'000;
    Steady m_steady = Steady() + std::chrono::hours(1000);
};

} // namespace KestrelTest
