#pragma once

#include "server/ServerClock.h"

#include <ratio>

namespace KestrelServer {

// The machine's clocks.
class SystemClock : public ServerClock {
public:
    std::int64_t UtcTicks() const override
    {
        using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, TICKS_PER_SECOND>>;
        // The system clock counts from 1970-01-01 UTC.
        return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    }

    Steady SteadyNow() const override { return std::chrono::steady_clock::now(); }
};

} // namespace KestrelServer
