#include "tests/server/EnetTestClient.h"

namespace KestrelTest {

namespace {

constexpr std::size_t CHANNELS = 2;

} // namespace

EnetTestClient::EnetTestClient(std::uint16_t port, enet_uint32 connectData, enet_uint8 channel) : m_channel(channel)
{
    enet_initialize();
    m_host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (!m_host) {
        throw std::runtime_error("cannot create an ENet host");
    }
    m_host->maximumPacketSize = 64 * 1024 * 1024;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    m_peer = enet_host_connect(m_host, &address, CHANNELS, connectData);
    auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (!m_connected && !m_closed && std::chrono::steady_clock::now() < deadline) {
        Service(std::chrono::milliseconds(50));
    }
    if (!m_connected) {
        enet_host_destroy(m_host);
        throw std::runtime_error("could not connect over ENet");
    }
}

EnetTestClient::~EnetTestClient()
{
    if (!m_closed) {
        enet_peer_reset(m_peer);
    }
    enet_host_destroy(m_host);
}

void EnetTestClient::SendBytes(std::vector<std::uint8_t> bytes)
{
    enet_uint32 flags = m_channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (enet_peer_send(m_peer, m_channel, packet) != 0) {
        enet_packet_destroy(packet);
        throw std::runtime_error("ENet refused to send");
    }
    enet_host_flush(m_host);
}

std::optional<std::vector<std::uint8_t>> EnetTestClient::ReceiveBytes(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_received.empty() && !m_closed) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        Service(left);
    }
    if (m_received.empty()) {
        return std::nullopt;
    }
    auto bytes = std::move(m_received.front());
    m_received.pop_front();
    return bytes;
}

bool EnetTestClient::WaitClosed(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closed && std::chrono::steady_clock::now() < deadline) {
        Service(std::chrono::milliseconds(50));
    }
    return m_closed;
}

void EnetTestClient::Close()
{
    if (m_closed) {
        return;
    }
    enet_peer_disconnect(m_peer, 0);
    if (!WaitClosed(WAIT)) {
        enet_peer_reset(m_peer);
        m_closed = true;
    }
}

void EnetTestClient::Service(std::chrono::milliseconds timeout)
{
    ENetEvent event;
    if (enet_host_service(m_host, &event, enet_uint32(timeout.count())) <= 0) {
        return;
    }
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        m_connected = true;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        m_received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        m_closed = true;
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

} // namespace KestrelTest
