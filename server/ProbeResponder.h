#pragma once

#include "server/RateLimiter.h"
#include "server/ServerClock.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace KestrelServer {

// Decides which ping probes the server answers: each source address gets a few a second,
// so that the echo cannot be turned into a flood towards someone else.
class ProbeResponder {
public:
    static constexpr double BURST = 10;
    static constexpr double PER_SECOND = 5;
    // Addresses remembered at once; beyond it probes from new addresses go unanswered.
    static constexpr std::size_t MAX_SOURCES = 10000;

    bool ShouldAnswer(std::uint32_t address, ServerClock::Steady now);

private:
    // Forgets addresses whose allowance has refilled, at most once a second.
    void ForgetIdle(ServerClock::Steady now);

    std::unordered_map<std::uint32_t, RateLimiter> m_sources;
    ServerClock::Steady m_lastForget{};
};

} // namespace KestrelServer
