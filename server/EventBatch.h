#pragma once

#include "server/NetEvent.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace KestrelServer {

// What one round of a listener's work gathered: its events in order, with the bytes of
// their messages one after another in one array. Cleared, it keeps its storage, so that
// a batch filled again takes no allocation per message.
class EventBatch {
public:
    // What a cleared batch keeps at most; a burst's larger storage is freed.
    static constexpr std::size_t KEPT_EVENTS = 512;
    static constexpr std::size_t KEPT_BYTES = 16 * 1024;

    void Add(NetEvent event) { m_events.push_back(std::move(event)); }
    void AddMessage(ConnectionId connection, std::span<const std::uint8_t> bytes,
        std::chrono::steady_clock::time_point arrivedAt);

    std::vector<NetEvent>& Events() { return m_events; }
    const std::vector<NetEvent>& Events() const { return m_events; }
    // A message event's bytes, valid while the batch is not changed.
    std::span<const std::uint8_t> BytesOf(const NetEvent& event) const;
    bool IsEmpty() const { return m_events.empty(); }

    void Clear();

private:
    std::vector<NetEvent> m_events;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace KestrelServer
