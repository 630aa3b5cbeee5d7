#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace KestrelServer {

// What an ENet datagram that has just arrived asks of the host: the peer it says it
// comes from and the largest packet that its commands carry or, as fragments, announce.
// ENet sets aside the whole of a fragmented packet as soon as its first fragment
// arrives, so the listener reads this before ENet sees the datagram.
struct EnetDatagram {
    std::uint16_t peerId = 0;
    std::uint8_t sessionId = 0;
    std::size_t largestPacket = 0;

    // None when ENet would not read it as commands from a peer: too short, compressed
    // (the host has no compressor), or a connection request. `delivered` holds, for each
    // channel, the last reliable sequence number the receiving peer has taken in: a
    // reliable fragment outside the window after it (a resent piece of a packet already
    // delivered, when an acknowledgement was lost) is dropped by ENet unread and
    // announces nothing.
    static std::optional<EnetDatagram> Read(std::span<const std::uint8_t> datagram, std::span<const std::uint16_t> delivered = {});
};

} // namespace KestrelServer
