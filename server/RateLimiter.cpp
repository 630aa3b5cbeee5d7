/*
 * Refills the bucket by calculation whenever it is asked, so no timer is needed.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace KestrelServer {

RateLimiter::RateLimiter(double capacity, double perSecond, ServerClock::Steady now)
    : m_capacity(capacity), m_perSecond(perSecond), m_tokens(capacity), m_updated(now)
{
}

bool RateLimiter::TryTake(ServerClock::Steady now)
{
    m_tokens = TokensAt(now);
    // Never moves back, or an earlier `now` would let the same time be credited twice.
    m_updated = std::max(m_updated, now);
    if (m_tokens < 1.0) {
        return false;
    }
    m_tokens -= 1.0;
    return true;
}

bool RateLimiter::IsFull(ServerClock::Steady now) const
{
    return TokensAt(now) >= m_capacity;
}

double RateLimiter::TokensAt(ServerClock::Steady now) const
{
    double seconds = std::chrono::duration<double>(now - m_updated).count();
    // At 5 a second, an empty bucket holds 2.5 tokens after half a second.
    return std::min(m_capacity, m_tokens + std::max(0.0, seconds) * m_perSecond);
}

} // namespace KestrelServer
