#pragma once

#include <chrono>
#include <cstdint>

namespace KestrelServer {

// The lobby's two clocks: the UTC clock that rooms and heartbeats are told in, and a
// steady clock for timeouts and rates. Tests drive one of their own.
class ServerClock {
public:
    using Steady = std::chrono::steady_clock::time_point;

    // One tick is 100 nanoseconds.
    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;

    virtual ~ServerClock() = default;

    // Ticks since 1970-01-01 00:00 UTC.
    virtual std::int64_t UtcTicks() const = 0;
    virtual Steady SteadyNow() const = 0;
};

} // namespace KestrelServer
