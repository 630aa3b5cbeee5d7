#include "netplay/SyncCheck.h"

std::optional<std::int32_t> SyncCheck::DueStep(std::int32_t currentStep, std::int32_t inputLatency)
{
    std::int32_t settled = SettledBefore(currentStep, inputLatency) - 1;
    if (settled < 0) {
        return std::nullopt;
    }
    std::int32_t due = settled - settled % HASH_INTERVAL_STEPS;
    if (due <= m_lastDue) {
        return std::nullopt;
    }
    m_lastDue = due;
    return due;
}

SyncCheck::Action SyncCheck::HashFailed(std::int32_t step, std::int64_t now)
{
    if (m_repairing || step <= m_staleThrough) {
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
    m_staleThrough = m_lastDue;
    m_repairing = true;
    ++m_repairs;
    return Action::Repair;
}
