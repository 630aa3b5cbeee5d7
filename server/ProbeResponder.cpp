/*
 * Keeps one token bucket per source address, created on its first probe, and answers while that
 * bucket has a token.
 */
#include "server/ProbeResponder.h"

namespace KestrelServer {

bool ProbeResponder::ShouldAnswer(std::uint32_t address, ServerClock::Steady now)
{
    auto source = m_sources.find(address);
    if (source == m_sources.end()) {
        if (m_sources.size() >= MAX_SOURCES) {
            ForgetIdle(now);
            if (m_sources.size() >= MAX_SOURCES) {
                return false;
            }
        }
        source = m_sources.emplace(address, RateLimiter(BURST, PER_SECOND, now)).first;
    }
    return source->second.TryTake(now);
}

void ProbeResponder::ForgetIdle(ServerClock::Steady now)
{
    if (now - m_lastForget < std::chrono::seconds(1)) {
        return;
    }
    m_lastForget = now;
    // A full bucket equals the new one its address would get, so erasing it grants no extra
    // answers.
    std::erase_if(m_sources, [&](const auto& source) { return source.second.IsFull(now); });
}

} // namespace KestrelServer
