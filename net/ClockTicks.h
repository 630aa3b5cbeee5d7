#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace Kestrel {

// Time as the protocol counts it: 100-nanosecond ticks of the UTC clock, since
// 0001-01-01 on the client and since 1970-01-01 in the server's timestamps.
class ClockTicks {
public:
    static constexpr std::int64_t PER_MILLISECOND = 10'000;
    static constexpr std::int64_t PER_SECOND = 10'000'000;
    // 1970-01-01 00:00 UTC on the client's count.
    static constexpr std::int64_t UNIX_EPOCH = 621'355'968'000'000'000;
    // The last tick of the year 9999 on the client's count: no real clock reads more.
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999;

    // a + b and a - b, held at the int64 range instead of overflowing: timestamps from
    // the network may be anything.
    static constexpr std::int64_t Add(std::int64_t a, std::int64_t b)
    {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(a, b, &sum)) {
            return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        }
        return sum;
    }
    static constexpr std::int64_t Subtract(std::int64_t a, std::int64_t b)
    {
        std::int64_t difference = 0;
        if (__builtin_sub_overflow(a, b, &difference)) {
            return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        }
        return difference;
    }

    // The client's UTC clock.
    static std::int64_t UtcNow()
    {
        auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        return UNIX_EPOCH + std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
    }
};

} // namespace Kestrel
