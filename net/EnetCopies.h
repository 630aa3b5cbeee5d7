#pragma once

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace Kestrel {

// Second copies of messages that also go reliably, for links that lose datagrams: each
// copy goes COPY_SENDS times, COPY_SPACING apart, unsequenced on channel 1, so that one
// loss, or a burst of them, seldom takes every copy, and no copy waits behind a lost
// message the way the reliable stream does. The receiver takes the first to arrive and
// drops the others by value. Each copy keeps its bytes in a slot that is used again once
// its sends are done, so that steady traffic allocates nothing. Not thread-safe: used
// under the lock of its ENet host.
class EnetCopies {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int COPY_SENDS = 5;
    static constexpr std::chrono::milliseconds COPY_SPACING{25};
    static constexpr enet_uint8 COPY_CHANNEL = 1;
    // Slots made at once, each with room for a message of this size: more than a
    // client's steady sending keeps busy, so that a moment's longer wait does not make
    // a new one.
    static constexpr std::size_t FIRST_SLOTS = 64;
    static constexpr std::size_t SLOT_BYTES = 64;

    EnetCopies()
    {
        m_copies.reserve(FIRST_SLOTS);
        m_free.reserve(FIRST_SLOTS);
        for (std::size_t slot = 0; slot < FIRST_SLOTS; ++slot) {
            AddSlot();
        }
        std::reverse(m_free.begin(), m_free.end());
    }

    void Add(ENetPeer* peer, std::span<const std::uint8_t> message, Clock::time_point now)
    {
        if (m_free.empty()) {
            AddSlot();
        }
        Copy& copy = m_copies[m_free.back()];
        m_free.pop_back();
        copy.peer = peer;
        copy.bytes.assign(message.begin(), message.end());
        copy.due = now;
        copy.sendsLeft = COPY_SENDS;
        ++m_active;
    }

    // Sends every copy that is due; true when one was sent, and then the caller flushes
    // the host, so that these leave in datagrams of their own.
    bool SendDue(Clock::time_point now)
    {
        bool sent = false;
        for (std::size_t i = 0; i < m_copies.size() && m_active > 0; ++i) {
            Copy& copy = m_copies[i];
            if (copy.sendsLeft <= 0 || copy.due > now) {
                continue;
            }
            ENetPacket* packet = enet_packet_create(copy.bytes.data(), copy.bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
            if (packet && enet_peer_send(copy.peer, COPY_CHANNEL, packet) != 0) {
                enet_packet_destroy(packet);
            }
            sent = true;
            copy.due = now + COPY_SPACING;
            if (--copy.sendsLeft == 0) {
                Release(i);
            }
        }
        return sent;
    }

    // The peer is gone: its copies go with it.
    void Forget(const ENetPeer* peer)
    {
        for (std::size_t i = 0; i < m_copies.size(); ++i) {
            if (m_copies[i].sendsLeft > 0 && m_copies[i].peer == peer) {
                Release(i);
            }
        }
    }

    bool IsEmpty() const { return m_active == 0; }

private:
    struct Copy {
        ENetPeer* peer = nullptr;
        std::vector<std::uint8_t> bytes;
        Clock::time_point due;
        int sendsLeft = 0;
    };

    // A slot sized for the usual message, so that a short one does not leave it too
    // small for the next.
    void AddSlot()
    {
        m_free.push_back(m_copies.size());
        m_copies.emplace_back().bytes.reserve(SLOT_BYTES);
    }

    void Release(std::size_t slot)
    {
        m_copies[slot].sendsLeft = 0;
        m_free.push_back(slot);
        --m_active;
    }

    std::vector<Copy> m_copies;
    // Slots whose sends are done, to be used again.
    std::vector<std::size_t> m_free;
    std::size_t m_active = 0;
};

} // namespace Kestrel
