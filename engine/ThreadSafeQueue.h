#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace Oak {

// A first-in first-out queue that any thread may push to and pop from. Closing it wakes
// every waiter; a closed queue takes no more items but hands out what it holds.
template <class T>
class ThreadSafeQueue {
public:
    // False once the queue is closed.
    bool Push(T item)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) {
                return false;
            }
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
        return true;
    }

    std::optional<T> TryPop()
    {
        std::lock_guard lock(m_mutex);
        return PopLocked();
    }

    // Waits for an item; none when the queue is closed and empty.
    std::optional<T> WaitPop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_items.empty(); });
        return PopLocked();
    }

    template <class Rep, class Period>
    std::optional<T> WaitPopFor(std::chrono::duration<Rep, Period> timeout)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, timeout, [this] { return m_closed || !m_items.empty(); });
        return PopLocked();
    }

    // Everything queued, in order, in one step.
    std::deque<T> TakeAll()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_items, {});
    }

    void Close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }

    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_items.clear();
    }

    std::size_t Size() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    bool IsClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

private:
    std::optional<T> PopLocked()
    {
        if (m_items.empty()) {
            return std::nullopt;
        }
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
    bool m_closed = false;
};

} // namespace Oak
