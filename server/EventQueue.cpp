/*
 * Queues batches and, with a handler set, lets one pushing thread at a time handle them, recycling
 * the emptied ones.
 */
#include "server/EventQueue.h"

namespace KestrelServer {

void EventQueue::Push(EventBatch batch)
{
    // Queued before it is counted, so that whoever counts it finds it.
    m_batches.Push(std::move(batch));
    // Only the push that finds the count at 0 handles; others leave their batch to that thread.
    if (m_handler && m_unhandled.fetch_add(1, std::memory_order_acq_rel) == 0) {
        HandleUntilNoneLeft();
    }
}

void EventQueue::HandleUntilNoneLeft()
{
    // The old count decides: 2 means another batch was pushed meanwhile, 1 that none is left.
    do {
        if (std::optional<EventBatch> batch = m_batches.TryPop()) {
            m_handler(*batch);
            GiveBack(std::move(*batch));
        }
    } while (m_unhandled.fetch_sub(1, std::memory_order_acq_rel) > 1);
}

void EventQueue::GiveBack(EventBatch batch)
{
    batch.Clear();
    std::lock_guard lock(m_sparesMutex);
    if (m_spares.size() < KEPT_BATCHES) {
        m_spares.push_back(std::move(batch));
    }
}

EventBatch EventQueue::Spare()
{
    std::lock_guard lock(m_sparesMutex);
    if (m_spares.empty()) {
        return {};
    }
    EventBatch spare = std::move(m_spares.back());
    m_spares.pop_back();
    return spare;
}

} // namespace KestrelServer
