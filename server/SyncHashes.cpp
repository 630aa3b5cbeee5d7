/*
 * Gathers the hashes players report, step by step, and judges a step once it is complete or its
 * deadline has passed. Record files a hash under its step and client; Decide drops hashes of
 * clients that are not players, lets Judge compare the rest, and erases the step. The highest step
 * decided so far makes Record refuse late hashes, so a step is not judged twice.
 */
#include "server/SyncHashes.h"

#include <algorithm>

namespace KestrelServer {

bool SyncHashes::Record(std::int32_t step, std::int32_t clientId, std::int32_t hash)
{
    if (step <= m_decidedThrough) {
        return false;
    }
    return m_reports[step].emplace(clientId, hash).second;
}

std::vector<SyncHashes::Verdict> SyncHashes::Decide(std::span<const std::int32_t> players, std::int32_t deadline)
{
    std::vector<Verdict> verdicts;
    for (auto it = m_reports.begin(); it != m_reports.end();) {
        auto& [step, reports] = *it;
        std::erase_if(reports, [&](const auto& report) { return std::find(players.begin(), players.end(), report.first) == players.end(); });
        // The sizes can be compared because only players are left above, each once as a map key.
        // Without players no step is complete, and it waits for its deadline.
        bool everyone = !players.empty() && reports.size() == players.size();
        if (!everyone && step >= deadline) {
            ++it;
            continue;
        }
        if (reports.size() >= 2) {
            verdicts.push_back(Judge(step, reports, players));
        }
        // A lower step can be decided in a later call than a higher one; max keeps the mark from
        // going back.
        m_decidedThrough = std::max(m_decidedThrough, step);
        it = m_reports.erase(it);
    }
    return verdicts;
}

SyncHashes::Verdict SyncHashes::Judge(std::int32_t step, const std::map<std::int32_t, std::int32_t>& hashes,
                                      std::span<const std::int32_t> players)
{
    Verdict verdict;
    verdict.step = step;
    for (std::int32_t player : players) {
        if (hashes.contains(player)) {
            verdict.compared.push_back(player);
        }
    }
    // The most common hash; on a tie the first in seat order wins.
    std::size_t bestCount = 0;
    for (std::int32_t player : verdict.compared) {
        std::int32_t hash = hashes.at(player);
        auto count = std::size_t(std::count_if(hashes.begin(), hashes.end(), [&](const auto& h) { return h.second == hash; }));
        // Strictly more: for hashes 7, 9, 9, 7 in seat order, 7 counts 2, and 9 with the same 2
        // does not replace it, so both players with 9 differ.
        if (count > bestCount) {
            bestCount = count;
            verdict.expectedHash = hash;
        }
    }
    for (std::int32_t player : verdict.compared) {
        if (hashes.at(player) != verdict.expectedHash) {
            verdict.differing.push_back(player);
        }
    }
    return verdict;
}

} // namespace KestrelServer
