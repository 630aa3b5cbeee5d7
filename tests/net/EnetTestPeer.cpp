/*
 * Serves ENet clients on a loopback port from a thread of its own. Send and DisconnectClients only
 * queue commands, which Serve runs between polls, because an ENet host must not be used from two
 * threads at once. Incoming messages are logged, and those on channel 0 may be answered through
 * the responder.
 */
#include "tests/net/EnetTestPeer.h"

#include "net/EnetMemory.h"

#include <stdexcept>

namespace KestrelTest {

EnetTestPeer::EnetTestPeer(Responder responder) : m_responder(std::move(responder))
{
    Kestrel::EnetMemory::Initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system choose a free port, which is read back from the socket below.
    address.port = 0;
    m_host = enet_host_create(&address, 8, 2, 0, 0);
    ENetAddress bound{};
    if (!m_host || enet_socket_get_address(m_host->socket, &bound) != 0) {
        throw std::runtime_error("cannot open the ENet test peer");
    }
    m_port = bound.port;
    // Started last, since Serve uses the host at once.
    m_thread = std::thread([this] { Serve(); });
}

EnetTestPeer::~EnetTestPeer()
{
    m_stop = true;
    // The host may be destroyed only after the thread has left it; each poll waits 2 ms at most,
    // so the stop flag is soon seen.
    m_thread.join();
    enet_host_destroy(m_host);
}

void EnetTestPeer::Send(std::vector<std::uint8_t> message, std::uint8_t channel)
{
    // The message is moved into the command, so it outlives this call until the peer's thread
    // broadcasts it.
    m_commands.Push([this, message = std::move(message), channel] { Broadcast(message, channel); });
}

void EnetTestPeer::DisconnectClients()
{
    m_commands.Push([this] {
        for (std::size_t i = 0; i < m_host->peerCount; ++i) {
            if (m_host->peers[i].state == ENET_PEER_STATE_CONNECTED) {
                enet_peer_disconnect(&m_host->peers[i], 0);
            }
        }
    });
}

std::vector<std::uint8_t> EnetTestPeer::Channels() const
{
    std::lock_guard lock(m_channelsMutex);
    return m_channels;
}

void EnetTestPeer::Serve()
{
    while (!m_stop) {
        for (auto& command : m_commands.TakeAll()) {
            command();
        }
        ENetEvent event;
        if (enet_host_service(m_host, &event, 2) <= 0) {
            continue;
        }
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // Stored before the count goes up, so a test that has seen the new count also reads
            // this connection's data.
            connectData = event.data;
            ++connects;
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            ++disconnects;
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            // The bytes are copied first because destroying the packet frees them.
            std::vector<std::uint8_t> message(event.packet->data, event.packet->data + event.packet->dataLength);
            enet_packet_destroy(event.packet);
            {
                std::lock_guard lock(m_channelsMutex);
                m_channels.push_back(event.channelID);
            }
            received.Add(message);
            // A second copy (unreliable, channel 1) is not answered again: the tests
            // script one answer per message.
            if (m_responder && event.channelID == 0) {
                for (const auto& answer : m_responder(message)) {
                    Broadcast(answer, 0);
                }
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
}

void EnetTestPeer::Broadcast(const std::vector<std::uint8_t>& message, std::uint8_t channel)
{
    enet_uint32 flags = channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
    // ENet takes over the packet here, so it is not destroyed by this code.
    enet_host_broadcast(m_host, channel, packet);
    // Sends now instead of waiting for the next poll.
    enet_host_flush(m_host);
}

} // namespace KestrelTest
