/*
 * Builds raw ENet datagrams byte by byte and checks what EnetDatagram::Read learns from them
 * without an ENet host: the peer, the session and the size of the largest packet that the commands
 * carry or announce. The builder's methods return the datagram itself, so commands are chained in
 * the order in which they lie on the wire. Tables of such datagrams then cover truncated data,
 * fragments outside the receive window and headers that belong to no connected peer.
 */
#include "server/EnetDatagram.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <vector>

using KestrelServer::EnetDatagram;

namespace {

// Datagrams built as ENet lays them out: a header, then commands in network byte order.
class Datagram {
public:
    // The peer field also holds the session and flag bits, and the sent time follows only when its
    // flag is set. Datagram(7, true) gives the bytes 80 07 04 D2: the flag 0x8000 with peer 7,
    // then 1234.
    Datagram(std::uint16_t peerField, bool sentTime)
    {
        Put16(std::uint16_t(peerField | (sentTime ? ENET_PROTOCOL_HEADER_FLAG_SENT_TIME : 0)));
        if (sentTime) {
            Put16(1234);
        }
    }

    // The length written into the command and the number of bytes appended are separate, so that a
    // command can claim more data than the datagram holds.
    Datagram& Reliable(std::uint16_t dataLength, std::size_t dataPresent)
    {
        ENetProtocolSendReliable command{};
        command.header.command
            = enet_uint8(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) | enet_uint8(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
        command.dataLength = htons(dataLength);
        return Put(command, dataPresent);
    }
    // totalLength is the size of the whole packet and dataLength that of this piece, which is
    // appended in full. start is the sequence number of the packet's first fragment.
    Datagram& Fragment(std::uint32_t totalLength, std::uint16_t dataLength, bool reliable = true, std::uint16_t start = 0,
                       std::uint8_t channel = 0)
    {
        ENetProtocolSendFragment command{};
        command.header.command = reliable ? ENET_PROTOCOL_COMMAND_SEND_FRAGMENT : ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT;
        command.header.channelID = channel;
        command.startSequenceNumber = htons(start);
        command.dataLength = htons(dataLength);
        command.totalLength = htonl(totalLength);
        return Put(command, dataLength);
    }
    Datagram& Ping()
    {
        ENetProtocolPing command{};
        command.header.command = ENET_PROTOCOL_COMMAND_PING;
        return Put(command, 0);
    }

    std::vector<std::uint8_t> bytes;

private:
    template <class Command>
    Datagram& Put(const Command& command, std::size_t data)
    {
        // ENet declares its protocol structs packed, so their memory is the wire format and can be
        // copied as it is. Fields of more than one byte must already be in network byte order.
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&command);
        bytes.insert(bytes.end(), raw, raw + sizeof command);
        bytes.insert(bytes.end(), data, 0xAA);
        return *this;
    }
    void Put16(std::uint16_t value)
    {
        // High byte first, which is network order on a host of any endianness.
        bytes.push_back(std::uint8_t(value >> 8));
        bytes.push_back(std::uint8_t(value));
    }
};

// The session bits sit above the twelve bits of the peer id: 2 << 12 is 0x2000, so together with
// peer 42 the field is 0x202A.
constexpr std::uint16_t SESSION_2 = 2 << ENET_PROTOCOL_HEADER_SESSION_SHIFT;

} // namespace

TEST(EnetDatagram, TheLargestPacketThatTheCommandsCarryOrAnnounce)
{
    struct Case {
        const char* what;
        Datagram datagram;
        std::size_t largest;
    };
    // In the last row the second message claims 2000 bytes, but only its 20 and the 34 of the
    // fragment after it are left. Reading ends there, so the fragment's 1 << 30 is not counted and
    // 10 remains the largest.
    const Case cases[] = {
        {"a ping carries nothing", Datagram(7, true).Ping(), 0},
        {"a reliable message carries its data", Datagram(7, true).Reliable(300, 300).Ping(), 300},
        {"a first fragment announces the whole packet", Datagram(7, false).Fragment(16 << 20, 1000), 16u << 20},
        {"an unreliable fragment too", Datagram(7, true).Fragment(70000, 10, false), 70000},
        {"the largest of several", Datagram(7, true).Reliable(10, 10).Fragment(5000, 100).Reliable(900, 900), 5000},
        {"ENet stops at data that does not fit, so does the reading",
            Datagram(7, true).Reliable(10, 10).Reliable(2000, 20).Fragment(1 << 30, 10), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = EnetDatagram::Read(c.datagram.bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->peerId, 7);
        EXPECT_EQ(read->largestPacket, c.largest);
    }
}

TEST(EnetDatagram, ReliableFragmentsOutsideTheWindowAfterWhatThePeerTookInAnnounceNothing)
{
    // ENet divides the 16-bit sequence numbers into windows of 4096 and keeps only those less than
    // seven windows ahead of the current one.
    constexpr std::uint16_t WINDOW = ENET_PEER_RELIABLE_WINDOW_SIZE;
    struct Case {
        const char* what;
        Datagram datagram;
        // The last reliable sequence number taken in, indexed by channel; it may have fewer
        // entries than there are channels.
        std::vector<std::uint16_t> delivered;
        std::size_t largest;
    };
    // With 130 taken in, the current window is 0. 6 * 4096 = 24576 lies in window 6 and counts,
    // while 130 + 7 * 4096 = 28802 lies in window 7 and does not. After a wrap, 65500 is in window
    // 15, far ahead of 5, and is left out as well.
    const Case cases[] = {
        {"a resent piece of a packet already taken in", Datagram(7, true).Fragment(270000, 1000, true, 100), {130, 0}, 0},
        {"a piece of the packet after it", Datagram(7, true).Fragment(270000, 1000, true, 131), {130, 0}, 270000},
        {"each channel by its own sequence", Datagram(7, true).Fragment(270000, 1000, true, 100, 1), {130, 50}, 270000},
        {"an old piece from before the numbers wrapped", Datagram(7, true).Fragment(270000, 1000, true, 65500), {5, 0}, 0},
        {"a piece too far ahead for ENet to keep", Datagram(7, true).Fragment(270000, 1000, true, 130 + 7 * WINDOW), {130, 0}, 0},
        {"the last window ENet keeps", Datagram(7, true).Fragment(270000, 1000, true, 6 * WINDOW), {130, 0}, 270000},
        {"unreliable fragments are not judged by it", Datagram(7, true).Fragment(70000, 10, false, 100), {130, 0}, 70000},
        {"a channel it was not told of counts", Datagram(7, true).Fragment(270000, 1000, true, 100, 1), {130}, 270000},
        {"the fresh one of two", Datagram(7, true).Fragment(270000, 1000, true, 100).Fragment(5000, 100, true, 140), {130, 0}, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = EnetDatagram::Read(c.datagram.bytes, c.delivered);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->largestPacket, c.largest);
        // Without what the peer took in, every piece counts.
        EXPECT_GT(EnetDatagram::Read(c.datagram.bytes)->largestPacket, 0u);
    }
}

TEST(EnetDatagram, ThePeerAndSessionComeFromTheHeaderAndSomeDatagramsAreNotAPeers)
{
    auto read = EnetDatagram::Read(Datagram(SESSION_2 | 42, true).Ping().bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->peerId, 42);
    EXPECT_EQ(read->sessionId, 2);

    // A connect request carries the highest peer id because the client has no slot on the server
    // yet.
    EXPECT_FALSE(EnetDatagram::Read(Datagram(ENET_PROTOCOL_MAXIMUM_PEER_ID, true).Ping().bytes)) << "a connect";
    EXPECT_FALSE(EnetDatagram::Read(Datagram(ENET_PROTOCOL_HEADER_FLAG_COMPRESSED | 3, true).Ping().bytes));
    // One byte is too short even for the peer field, which takes two.
    EXPECT_FALSE(EnetDatagram::Read(std::vector<std::uint8_t>{0x00}));
    // A bare header is still a peer's datagram; it just carries no packet.
    auto headerOnly = EnetDatagram::Read(Datagram(3, false).bytes);
    ASSERT_TRUE(headerOnly);
    EXPECT_EQ(headerOnly->largestPacket, 0u);
}
