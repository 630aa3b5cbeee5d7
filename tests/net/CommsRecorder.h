#pragma once

#include "net/CommsBase.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KestrelTest {

// Attaches to a transport's four notifications and keeps what they said, in order, and
// on which thread the last one came. Made before the transport, so that it outlives the
// transport's last notification.
class CommsRecorder {
public:
    void Listen(Kestrel::CommsBase& comms)
    {
        comms.OnOpen.Attach(this, &CommsRecorder::Opened);
        comms.OnClose.Attach(this, &CommsRecorder::Closed);
        comms.OnError.Attach(this, &CommsRecorder::Errored);
        comms.OnMessage.Attach(this, &CommsRecorder::Received);
    }

    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> errors{0};

    // "open", "close", "error: ..." and "message" in the order they came.
    std::vector<std::string> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    std::vector<std::vector<std::uint8_t>> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::size_t MessageCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages.size();
    }

    std::thread::id LastThread() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastThread;
    }

private:
    void Record(std::string event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_lastThread = std::this_thread::get_id();
    }

    void Opened()
    {
        Record("open");
        ++opens;
    }

    void Closed()
    {
        Record("close");
        ++closes;
    }

    void Errored(const std::string& text)
    {
        Record("error: " + text);
        ++errors;
    }

    void Received(std::vector<std::uint8_t> message)
    {
        Record("message");
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(message));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<std::vector<std::uint8_t>> m_messages;
    std::thread::id m_lastThread;
};

} // namespace KestrelTest
