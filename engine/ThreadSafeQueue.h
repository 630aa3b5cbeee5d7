#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Oak {

// A first-in first-out queue that any thread may push to and pop from. Closing it wakes
// every waiter; a closed queue takes no more items but hands out what it holds. Its
// storage is kept as it empties, so a queue that items pass through steadily allocates
// nothing once it has held the most it holds at once.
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
            if (m_head > 0 && 2 * m_head >= m_items.size()) {
                // The taken half goes; what waits moves down into its room.
                m_items.erase(m_items.begin(), m_items.begin() + std::ptrdiff_t(m_head));
                m_head = 0;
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
        std::deque<T> all(std::make_move_iterator(m_items.begin() + std::ptrdiff_t(m_head)),
            std::make_move_iterator(m_items.end()));
        m_items.clear();
        m_head = 0;
        return all;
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
        m_head = 0;
    }

    std::size_t Size() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size() - m_head;
    }

    bool IsClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

private:
    std::optional<T> PopLocked()
    {
        if (m_head == m_items.size()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(m_items[m_head]));
        ++m_head;
        if (m_head == m_items.size()) {
            m_items.clear();
            m_head = 0;
        }
        return item;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    // The items from m_head on, oldest first; the slots before it are taken.
    std::vector<T> m_items;
    std::size_t m_head = 0;
    bool m_closed = false;
};

} // namespace Oak
