/*
 * Runs a real ENet server with two clients over loopback and counts the datagrams in which it
 * finds a bandwidth-limit command, once with ENet's own service call and once with
 * EnetTuning::Service. The count is taken in an intercept callback on the client hosts, which
 * reads the raw datagram before ENet handles it. The callback has no user data, so it adds to a
 * counter shared by the file; a run resets it first, and two runs must therefore not overlap.
 */
#include "net/EnetMemory.h"
#include "net/EnetTuning.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <thread>

namespace Kestrel {
namespace {

int s_bandwidthLimitsReceived = 0;

// Whether the datagram's commands, read up to the first that carries data other than a
// reliable packet's, include a bandwidth limit.
bool HasBandwidthLimit(const std::uint8_t* data, std::size_t length)
{
    if (length < sizeof(enet_uint16)) {
        return false;
    }
    // The field is in network byte order with flags in its top bits: bytes 0x80 0x01 give 0x8001,
    // which is peer 1 with the sent-time flag.
    enet_uint16 peerId = enet_uint16((data[0] << 8) | data[1]);
    if (peerId & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) {
        return false;
    }
    // Without the flag the sender leaves out the sent time, so the commands begin at byte 2
    // instead of 4.
    std::size_t offset = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
    while (offset + sizeof(ENetProtocolCommandHeader) <= length) {
        enet_uint8 command = data[offset] & ENET_PROTOCOL_COMMAND_MASK;
        std::size_t size = enet_protocol_command_size(command);
        // A size of 0 would leave the offset where it is and the loop would never end.
        if (size == 0 || offset + size > length) {
            return false;
        }
        if (command == ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT) {
            return true;
        }
        // Copied out because a command can start at an offset that is not aligned for
        // ENetProtocol.
        ENetProtocol protocol;
        std::memcpy(&protocol, data + offset, size);
        offset += size;
        if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE) {
            offset += ENET_NET_TO_HOST_16(protocol.sendReliable.dataLength);
        } else if (command >= ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) {
            return false;
        }
    }
    return false;
}

int ENET_CALLBACK CountBandwidthLimits(ENetHost* host, ENetEvent*)
{
    s_bandwidthLimitsReceived += HasBandwidthLimit(host->receivedData, host->receivedDataLength) ? 1 : 0;
    // 0 lets ENet go on to process the datagram; 1 would swallow it and no connection would come
    // about.
    return 0;
}

// A server host with two clients, serviced for longer than ENet's one-second bandwidth
// round; the server's host by EnetTuning::Service or by ENet's own call.
int BandwidthLimitsTheClientsReceive(bool tuned)
{
    EnetMemory::Initialize();
    s_bandwidthLimitsReceived = 0;
    // The port stays 0, so the system picks a free one, which is read back below for the clients.
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    ENetHost* server = enet_host_create(&address, 2, 2, 0, 0);
    EXPECT_TRUE(server);
    if (!server) {
        return -1;
    }
    enet_socket_get_address(server->socket, &address);
    ENetHost* clients[2] = {enet_host_create(nullptr, 1, 2, 0, 0), enet_host_create(nullptr, 1, 2, 0, 0)};
    for (ENetHost* client : clients) {
        client->intercept = &CountBandwidthLimits;
        enet_host_connect(client, &address, 2, 0);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
    while (std::chrono::steady_clock::now() < end) {
        ENetEvent event;
        while ((tuned ? EnetTuning::Service(server, &event, 0) : enet_host_service(server, &event, 0)) > 0) {
        }
        for (ENetHost* client : clients) {
            while (enet_host_service(client, &event, 0) > 0) {
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (ENetHost* client : clients) {
        // Proves that the clients did connect, so that a count of 0 cannot come from a failed
        // connection.
        EXPECT_EQ(client->connectedPeers, 1u);
        enet_host_destroy(client);
    }
    enet_host_destroy(server);
    return s_bandwidthLimitsReceived;
}

TEST(EnetTuning, AServerWithoutBandwidthLimitsDoesNotRepeatThemToEveryPeerAfterAConnection)
{
    // ENet's own service sends them, once to each client; ours sends none.
    EXPECT_GE(BandwidthLimitsTheClientsReceive(false), 2);
    EXPECT_EQ(BandwidthLimitsTheClientsReceive(true), 0);
}

} // namespace
} // namespace Kestrel
