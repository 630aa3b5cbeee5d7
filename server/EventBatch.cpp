/*
 * Appends each message to one shared byte array and notes its place there, so an event finds its
 * bytes by offset and length.
 */
#include "server/EventBatch.h"

namespace KestrelServer {

void EventBatch::AddMessage(ConnectionId connection, std::span<const std::uint8_t> bytes,
    std::chrono::steady_clock::time_point arrivedAt)
{
    NetEvent event;
    event.kind = NetEvent::Kind::Message;
    event.connection = connection;
    // Read before the insert below: with 10 bytes stored, a message of 4 gets offset 10 and count
    // 4. The offset stays right when the array moves as it grows.
    event.bytesAt = m_bytes.size();
    event.byteCount = bytes.size();
    event.arrivedAt = arrivedAt;
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    m_events.push_back(std::move(event));
}

std::span<const std::uint8_t> EventBatch::BytesOf(const NetEvent& event) const
{
    return std::span(m_bytes).subspan(event.bytesAt, event.byteCount);
}

void EventBatch::Clear()
{
    m_events.clear();
    m_bytes.clear();
    // Assigning {} would keep the storage.
    if (m_events.capacity() > KEPT_EVENTS) {
        std::vector<NetEvent>().swap(m_events);
    }
    if (m_bytes.capacity() > KEPT_BYTES) {
        std::vector<std::uint8_t>().swap(m_bytes);
    }
}

} // namespace KestrelServer
