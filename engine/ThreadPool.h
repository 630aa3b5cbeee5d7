#pragma once

#include "engine/ThreadSafeQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Oak {

// A few worker threads that run work items in the order they were queued. An item that
// throws is logged and the worker goes on. Shutting down runs what is queued, then joins.
class ThreadPool {
public:
    explicit ThreadPool(std::size_t threads);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    // False, and the item is not run, once the pool has shut down.
    bool QueueUserWorkItem(std::function<void()> work);
    // Blocks until every queued item has run.
    void WaitIdle();
    void Shutdown();

    std::size_t ThreadCount() const { return m_threads.size(); }

private:
    void WorkerLoop();

    ThreadSafeQueue<std::function<void()>> m_work;
    std::vector<std::thread> m_threads;
    std::mutex m_idleMutex;
    std::condition_variable m_idle;
    std::size_t m_unfinished = 0;
};

} // namespace Oak
