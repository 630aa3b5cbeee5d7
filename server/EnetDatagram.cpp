/*
 * Finds out which peer a datagram names and how large a packet its commands carry or announce,
 * without changing anything. Read decodes the header and steps from command to command; CarriedBy
 * tells it how many bytes follow each command and how large the whole packet is. The steps have to
 * match ENet's own, or later sizes would be read from the wrong place.
 */
#include "server/EnetDatagram.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstddef>

namespace KestrelServer {

namespace {

// ENet's header fields are in network byte order.
std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size)
{
    // Bytes 0x12 0x34 give 0x1234. Nothing checks the bounds here; Read does so before any field
    // is read.
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < size; ++k) {
        value = value << 8 | bytes[offset + k];
    }
    return value;
}

// The data length and the size of the whole packet that a command starting at `offset`
// carries; both 0 for a command without data.
struct Carried {
    std::size_t data = 0;
    std::size_t packet = 0;
};

// As ENet judges a reliable fragment by the sequence number its packet starts at.
bool OutsideReliableWindow(std::uint16_t start, std::uint16_t delivered)
{
    unsigned startWindow = start / ENET_PEER_RELIABLE_WINDOW_SIZE;
    unsigned currentWindow = delivered / ENET_PEER_RELIABLE_WINDOW_SIZE;
    // Sequence numbers wrap at 65536, so a smaller start counts as one lap ahead. With windows of
    // 4096, start 5 after 0xF010 is window 16 against 15, inside; start 0x2005 after 0x2010 is
    // window 18 against 2, outside.
    if (start < delivered) {
        startWindow += ENET_PEER_RELIABLE_WINDOWS;
    }
    return startWindow < currentWindow || startWindow >= currentWindow + ENET_PEER_FREE_RELIABLE_WINDOWS - 1;
}

Carried CarriedBy(std::uint8_t command, std::span<const std::uint8_t> datagram, std::size_t offset,
                  std::span<const std::uint16_t> delivered)
{
    auto length = [&](std::size_t field) { return std::size_t(BigEndian(datagram, offset + field, 2)); };
    switch (command) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: {
        std::size_t data = length(offsetof(ENetProtocolSendReliable, dataLength));
        return {data, data};
    }
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: {
        std::size_t data = length(offsetof(ENetProtocolSendUnreliable, dataLength));
        return {data, data};
    }
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: {
        std::size_t data = length(offsetof(ENetProtocolSendUnsequenced, dataLength));
        return {data, data};
    }
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT: {
        std::size_t channel = datagram[offset + offsetof(ENetProtocolCommandHeader, channelID)];
        auto start = std::uint16_t(length(offsetof(ENetProtocolSendFragment, startSequenceNumber)));
        // A channel with no delivered number, as with the default empty span, skips this test and
        // its fragment counts in full.
        if (channel < delivered.size() && OutsideReliableWindow(start, delivered[channel])) {
            // The data length still counts, so that the walk steps over the fragment to the next
            // command.
            return {length(offsetof(ENetProtocolSendFragment, dataLength)), 0};
        }
        [[fallthrough]];
    }
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        // Both kinds of fragment share one layout. A piece of 1000 bytes from a packet of 50000
        // gives 1000 and 50000.
        return {length(offsetof(ENetProtocolSendFragment, dataLength)),
            BigEndian(datagram, offset + offsetof(ENetProtocolSendFragment, totalLength), 4)};
    default:
        return {};
    }
}

} // namespace

std::optional<EnetDatagram> EnetDatagram::Read(std::span<const std::uint8_t> datagram, std::span<const std::uint16_t> delivered)
{
    constexpr std::size_t SHORT_HEADER = offsetof(ENetProtocolHeader, sentTime);
    if (datagram.size() < SHORT_HEADER) {
        return std::nullopt;
    }
    // Flags, session and peer share these two bytes: 0x9005 is the sent-time flag, session 1 and
    // peer 5.
    auto peerField = std::uint16_t(BigEndian(datagram, 0, 2));
    unsigned flags = peerField & ENET_PROTOCOL_HEADER_FLAG_MASK;
    EnetDatagram read;
    read.peerId = std::uint16_t(peerField & ~unsigned(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    read.sessionId = std::uint8_t((peerField & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) || read.peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        return std::nullopt;
    }
    // The commands as ENet walks them: it stops at the first one that does not fit.
    std::size_t offset = flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(ENetProtocolHeader) : SHORT_HEADER;
    while (offset + sizeof(ENetProtocolCommandHeader) <= datagram.size()) {
        std::uint8_t command = datagram[offset] & ENET_PROTOCOL_COMMAND_MASK;
        // The count is checked first because the size comes from a table indexed by the command.
        std::size_t size = command < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(command) : 0;
        // Has to come before CarriedBy, which reads fields anywhere within the command.
        if (size == 0 || offset + size > datagram.size()) {
            break;
        }
        Carried carried = CarriedBy(command, datagram, offset, delivered);
        if (offset + size + carried.data > datagram.size()) {
            break;
        }
        read.largestPacket = std::max(read.largestPacket, carried.packet);
        offset += size + carried.data;
    }
    // A datagram without one whole command still gives its peer, with a largest packet of 0.
    return read;
}

} // namespace KestrelServer
