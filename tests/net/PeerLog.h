#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace KestrelTest {

// What a test peer received, kept for the test thread; each entry one message.
class PeerLog {
public:
    void Add(std::vector<std::uint8_t> message)
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(message));
    }

    std::vector<std::vector<std::uint8_t>> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_messages;
};

} // namespace KestrelTest
