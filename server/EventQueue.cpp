#include "server/EventQueue.h"

namespace KestrelServer {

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
