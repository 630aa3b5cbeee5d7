#pragma once

#include "engine/ThreadSafeQueue.h"
#include "server/EventBatch.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace KestrelServer {

// The queue of event batches from every listener, and a few batches that were handled,
// kept for the listeners to fill again: steady traffic then allocates none. Safe to use
// from any thread.
//
// With a handler, a batch is handled as it is pushed, on the pushing thread, unless
// another thread is handling batches at that moment; that one then handles it too, after
// its own. So batches are handled one at a time and in the order they were pushed, and
// no thread is woken to handle them: a busy server does not pay for a hand-over to a
// thread of its own, nor wait for the system to run it.
class EventQueue {
public:
    using Handler = std::function<void(EventBatch&)>;

    // Batches kept for reuse at most; more are freed.
    static constexpr std::size_t KEPT_BATCHES = 8;

    EventQueue() { m_spares.reserve(KEPT_BATCHES); }

    // Set once, before any batch is pushed; its batches are then not to be popped.
    void HandleOnPush(Handler handler) { m_handler = std::move(handler); }

    void Push(EventBatch batch);
    std::optional<EventBatch> WaitPopFor(std::chrono::milliseconds timeout) { return m_batches.WaitPopFor(timeout); }
    std::optional<EventBatch> TryPop() { return m_batches.TryPop(); }
    std::size_t Size() const { return m_batches.Size(); }

    // A batch whose events were handled, to be used again.
    void GiveBack(EventBatch batch);
    // An empty batch: one given back, while there is one.
    EventBatch Spare();

private:
    void HandleUntilNoneLeft();

    Oak::ThreadSafeQueue<EventBatch> m_batches;
    Handler m_handler;
    // Batches pushed and not yet handled; the thread that raises it from none handles.
    std::atomic<std::size_t> m_unhandled{0};
    std::mutex m_sparesMutex;
    std::vector<EventBatch> m_spares;
};

} // namespace KestrelServer
