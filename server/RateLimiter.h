#pragma once

#include "server/ServerClock.h"

namespace KestrelServer {

// A token bucket: it holds up to `capacity` tokens, gains `perSecond` of them a second,
// and every event takes one.
class RateLimiter {
public:
    RateLimiter(double capacity, double perSecond, ServerClock::Steady now);

    // False when the bucket is empty: the event is over the rate.
    bool TryTake(ServerClock::Steady now);
    // True when the bucket has refilled, so that forgetting it changes nothing.
    bool IsFull(ServerClock::Steady now) const;

private:
    double TokensAt(ServerClock::Steady now) const;

    double m_capacity;
    double m_perSecond;
    double m_tokens;
    ServerClock::Steady m_updated;
};

} // namespace KestrelServer
