#pragma once

#include <chrono>
#include <cstdint>

namespace Kestrel {

// Time as the protocol counts it: 100-nanosecond ticks of the UTC clock, since
// 0001-01-01 on the client and since 1970-01-01 in the server's timestamps.
class ClockTicks {
public:
    static constexpr std::int64_t PER_MILLISECOND = 10'000;
    static constexpr std::int64_t PER_SECOND = 10'000'000;
    // 1970-01-01 00:00 UTC on the client's count.
    static constexpr std::int64_t UNIX_EPOCH = 621'355'968'000'000'000;

    // The client's UTC clock.
    static std::int64_t UtcNow()
    {
        auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        return UNIX_EPOCH + std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
    }
};

} // namespace Kestrel
