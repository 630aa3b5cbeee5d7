#pragma once

#include <enet/enet.h>

#include <chrono>
#include <optional>
#include <vector>

namespace KestrelServer {

// Acknowledgements of a peer's reliable data, taken from ENet for a moment after it
// queued them, so that they leave with the next thing the server sends that peer, in one
// datagram, rather than in one of their own at once. It works on ENet's own lists, so it
// is used only with the ENet release it was built against.
class HeldAcknowledgements {
public:
    using Clock = std::chrono::steady_clock;
    // An acknowledgement goes back this long after it was taken at the latest, with
    // nothing to ride on: the peer's round trip grows by that much, and no more.
    static constexpr auto HOLD_TIME = std::chrono::milliseconds(1);

    // Whether the ENet linked in is the one whose structures this was built against.
    static bool Supported();

    HeldAcknowledgements() = default;
    HeldAcknowledgements(const HeldAcknowledgements&) = delete;
    HeldAcknowledgements& operator=(const HeldAcknowledgements&) = delete;
    ~HeldAcknowledgements();

    // Takes the acknowledgements of reliable data that wait for a connected `peer`;
    // those of connecting, pinging and leaving ENet sends itself.
    void Take(ENetPeer& peer, Clock::time_point now);
    // Gives back to their peers those that may ride on what waits to be sent to them, and
    // those held for HOLD_TIME. A peer that has gone, or whose slot another connection
    // has taken since, gets nothing: its acknowledgements are freed.
    void Return(Clock::time_point now);
    // Gives back all, or frees them, as Return would with time up.
    void ReturnAll();
    // When the oldest has been held for HOLD_TIME; none while nothing is held.
    std::optional<Clock::time_point> Due() const;
    bool IsEmpty() const { return m_held.empty(); }

private:
    struct Held {
        ENetAcknowledgement* acknowledgement;
        ENetPeer* peer;
        // What tells this connection from a later one in the same slot.
        enet_uint32 connectId;
        void* data;
        Clock::time_point taken;
    };

    static bool IsStillConnected(const Held& held);
    static bool HasSomethingToSend(const ENetPeer& peer);

    // Oldest first.
    std::vector<Held> m_held;
};

} // namespace KestrelServer
