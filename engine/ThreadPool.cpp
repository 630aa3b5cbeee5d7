/*
 * Runs queued work on threads that the constructor starts, at least one of them. A count of
 * unfinished items, kept under its own mutex, lets WaitIdle sleep until it returns to zero.
 * Shutdown closes the queue before joining, because a worker leaves its loop only once the queue
 * is closed and empty.
 */
#include "engine/ThreadPool.h"

#include "engine/OakUtils.h"

#include <exception>
#include <string>

namespace Oak {

ThreadPool::ThreadPool(std::size_t threads)
{
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
        m_threads.emplace_back([this] { WorkerLoop(); });
    }
}

ThreadPool::~ThreadPool()
{
    Shutdown();
}

bool ThreadPool::QueueUserWorkItem(std::function<void()> work)
{
    {
        // Counted before the push, since a worker could finish the item before Push returns and
        // take the unsigned count below zero.
        std::lock_guard lock(m_idleMutex);
        ++m_unfinished;
    }
    if (m_work.Push(std::move(work))) {
        return true;
    }
    std::lock_guard lock(m_idleMutex);
    --m_unfinished;
    return false;
}

void ThreadPool::WaitIdle()
{
    std::unique_lock lock(m_idleMutex);
    m_idle.wait(lock, [this] { return m_unfinished == 0; });
}

void ThreadPool::Shutdown()
{
    m_work.Close();
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void ThreadPool::WorkerLoop()
{
    while (std::optional<std::function<void()>> work = m_work.WaitPop()) {
        try {
            (*work)();
        } catch (const std::exception& error) {
            OakUtils::LogError(std::string("A work item failed: ") + error.what());
        } catch (...) {
            OakUtils::LogError("A work item failed with an unknown error");
        }
        // Reached after a throwing item too, so a failure still counts as finished and WaitIdle
        // can return.
        std::lock_guard lock(m_idleMutex);
        if (--m_unfinished == 0) {
            m_idle.notify_all();
        }
    }
}

} // namespace Oak
