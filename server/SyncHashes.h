#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace KestrelServer {

// The state checksums that a room's players report for settled steps, and the verdict
// on each step once every player has reported it or it has waited long enough: the
// hash of the majority (of the longest-seated player on a tie) and the players whose
// hash differs from it.
class SyncHashes {
public:
    struct Verdict {
        std::int32_t step = 0;
        std::int32_t expectedHash = 0;
        // Client ids, in seat order.
        std::vector<std::int32_t> differing;
        // Every player compared, in seat order.
        std::vector<std::int32_t> compared;
    };

    // A player's hash for a step; a second one from the same player for the same step,
    // or one for a step already decided, is ignored. False when ignored.
    bool Record(std::int32_t step, std::int32_t clientId, std::int32_t hash);

    // Decides every step that all `players` (client ids, longest-seated first) have
    // reported, and every step before `deadline`, and forgets them. Reports of clients
    // that are no longer players are left out; a step that fewer than two players
    // reported is forgotten without a verdict.
    std::vector<Verdict> Decide(std::span<const std::int32_t> players, std::int32_t deadline);

    // Steps waiting for a verdict.
    std::size_t Pending() const { return m_reports.size(); }

private:
    static Verdict Judge(std::int32_t step, const std::map<std::int32_t, std::int32_t>& hashes,
                         std::span<const std::int32_t> players);

    // Step -> client id -> hash.
    std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> m_reports;
    // Steps up to this one have been decided: later reports for them come too late.
    std::int32_t m_decidedThrough = -1;
};

} // namespace KestrelServer
