#pragma once

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Kestrel {

// Second copies of messages that also go reliably, for links that lose datagrams: each
// copy goes COPY_SENDS times, COPY_SPACING apart, unsequenced on channel 1, so that one
// loss, or a burst of them, seldom takes every copy, and no copy waits behind a lost
// message the way the reliable stream does. The receiver takes the first to arrive and
// drops the others by value. Not thread-safe: used under the lock of its ENet host.
class EnetCopies {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    static constexpr int COPY_SENDS = 5;
    static constexpr std::chrono::milliseconds COPY_SPACING{25};
    static constexpr enet_uint8 COPY_CHANNEL = 1;

    void Add(ENetPeer* peer, Bytes message, Clock::time_point now) { m_copies.push_back({peer, std::move(message), now, COPY_SENDS}); }

    // Sends every copy that is due; true when one was sent, and then the caller flushes
    // the host, so that these leave in datagrams of their own.
    bool SendDue(Clock::time_point now)
    {
        bool sent = false;
        for (Copy& copy : m_copies) {
            if (copy.due > now) {
                continue;
            }
            ENetPacket* packet = enet_packet_create(copy.message->data(), copy.message->size(), ENET_PACKET_FLAG_UNSEQUENCED);
            if (packet && enet_peer_send(copy.peer, COPY_CHANNEL, packet) != 0) {
                enet_packet_destroy(packet);
            }
            sent = true;
            copy.due = now + COPY_SPACING;
            --copy.sendsLeft;
        }
        std::erase_if(m_copies, [](const Copy& copy) { return copy.sendsLeft <= 0; });
        return sent;
    }

    // The peer is gone: its copies go with it.
    void Forget(const ENetPeer* peer)
    {
        std::erase_if(m_copies, [peer](const Copy& copy) { return copy.peer == peer; });
    }

    bool IsEmpty() const { return m_copies.empty(); }

private:
    struct Copy {
        ENetPeer* peer;
        Bytes message;
        Clock::time_point due;
        int sendsLeft;
    };

    std::deque<Copy> m_copies;
};

} // namespace Kestrel
