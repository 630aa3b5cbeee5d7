/*
 * Picks the steps to hash, remembers the last four hashes sent, and answers a reported difference
 * with ignore, repair or give up.
 */
#include "netplay/SyncCheck.h"

#include <algorithm>

std::optional<std::int32_t> SyncCheck::DueStep(std::int32_t currentStep, std::int32_t inputLatency)
{
    std::int32_t settled = SettledBefore(currentStep, inputLatency) - 1;
    if (settled < 0) {
        return std::nullopt;
    }
    // Rounds down to a multiple of 60: at step 200 with latency 5 the newest settled step is 149,
    // so 120 is due. Step 180 follows once step 231 is next.
    std::int32_t due = settled - settled % HASH_INTERVAL_STEPS;
    if (due <= m_lastDue) {
        return std::nullopt;
    }
    m_lastDue = due;
    return due;
}

void SyncCheck::HashSent(std::int32_t step, std::uint32_t hash)
{
    std::rotate(m_recent.begin(), m_recent.begin() + 1, m_recent.end());
    m_recent.back() = {step, hash};
    ++m_sent;
}

void SyncCheck::Corrected(std::int32_t step, std::uint32_t hash)
{
    for (Sent& sent : m_recent) {
        if (sent.step == step) {
            sent.hash = hash;
        }
    }
}

SyncCheck::Action SyncCheck::HashFailed(std::int32_t step, std::uint32_t expected, std::int64_t now)
{
    bool putRight = std::any_of(m_recent.begin(), m_recent.end(), [&](const Sent& sent) { return sent.step == step && sent.hash == expected; });
    if (m_repairing || step <= m_staleThrough || putRight) {
        return Action::Ignore;
    }
    ++m_failed;
    while (!m_repairTimes.empty() && now - m_repairTimes.front() > REPAIR_WINDOW_TICKS) {
        m_repairTimes.pop_front();
    }
    // Each repair in the window was followed by this difference: it did not hold.
    if (int(m_repairTimes.size()) >= MAX_FAILED_REPAIRS) {
        return Action::GiveUp;
    }
    m_repairTimes.push_back(now);
    // Everything hashed so far predates this repair, so later verdicts on those steps are ignored
    // even after Repaired().
    m_staleThrough = m_lastDue;
    m_repairing = true;
    ++m_repairs;
    return Action::Repair;
}
