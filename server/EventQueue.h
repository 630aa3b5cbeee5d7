#pragma once

#include "engine/ThreadSafeQueue.h"
#include "server/EventBatch.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace KestrelServer {

// The main loop's queue of event batches from every listener, and a few batches it is
// done with, kept for the listeners to fill again: steady traffic then allocates none.
// Safe to use from any thread.
class EventQueue {
public:
    // Batches kept for reuse at most; more are freed.
    static constexpr std::size_t KEPT_BATCHES = 8;

    EventQueue() { m_spares.reserve(KEPT_BATCHES); }

    void Push(EventBatch batch) { m_batches.Push(std::move(batch)); }
    std::optional<EventBatch> WaitPopFor(std::chrono::milliseconds timeout) { return m_batches.WaitPopFor(timeout); }
    std::optional<EventBatch> TryPop() { return m_batches.TryPop(); }
    std::size_t Size() const { return m_batches.Size(); }

    // A batch whose events were handled, to be used again.
    void GiveBack(EventBatch batch);
    // An empty batch: one given back, while there is one.
    EventBatch Spare();

private:
    Oak::ThreadSafeQueue<EventBatch> m_batches;
    std::mutex m_sparesMutex;
    std::vector<EventBatch> m_spares;
};

} // namespace KestrelServer
