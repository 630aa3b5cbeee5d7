#include "bench/server/HostilePeer.h"

#include "net/ID.h"
#include "net/messages/NewConnection.h"
#include "tests/server/RawPeers.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace KestrelLoad {

namespace {

using Bytes = std::vector<std::uint8_t>;
using KestrelTest::RawTcp;

Bytes Hello(const std::string& name)
{
    Kestrel::NewConnection hello;
    hello.apiKey = Kestrel::ID::APIKey;
    hello.playerName = name;
    return hello.Encode();
}

Bytes Random(std::mt19937& random, std::size_t size)
{
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = std::uint8_t(random());
    }
    return bytes;
}

sockaddr_in Address(const std::string& ip, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    return address;
}

} // namespace

HostilePeer::HostilePeer(Kind kind, std::string from, std::uint16_t udpPort, std::uint16_t webSocketPort)
    : m_kind(kind), m_from(std::move(from)), m_udpPort(udpPort), m_webSocketPort(webSocketPort),
      m_thread([this] { Run(); })
{
}

HostilePeer::~HostilePeer()
{
    m_stop = true;
    m_thread.join();
}

const char* HostilePeer::Name(Kind kind)
{
    switch (kind) {
    case Kind::Garbage: return "garbage frames";
    case Kind::UdpGarbage: return "garbage datagrams";
    case Kind::Churn: return "connections opened and dropped";
    case Kind::SlowReader: return "room lists asked for and not read";
    case Kind::Oversized: return "16 MiB frames begun";
    }
    return "";
}

Bytes HostilePeer::OversizedFrameStart(std::size_t payload)
{
    // The 8-byte length (16 MiB), then a zero mask.
    const std::uint8_t header[] = {0x82, 0x80 | 127, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0};
    Bytes frame(sizeof header + payload, Kestrel::ID::RestoreFrame);
    std::copy(std::begin(header), std::end(header), frame.begin());
    return frame;
}

void HostilePeer::Run()
{
    while (!m_stop) {
        switch (m_kind) {
        case Kind::Garbage: Garbage(); break;
        case Kind::UdpGarbage: UdpGarbage(); break;
        case Kind::Churn: Churn(); break;
        case Kind::SlowReader: SlowReader(); break;
        case Kind::Oversized: Oversized(); break;
        }
    }
}

void HostilePeer::Garbage()
{
    std::mt19937 random(1);
    RawTcp tcp(m_webSocketPort, m_from);
    if (!tcp.HandshakeWebSocket()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    tcp.SendBinary(Hello("Garbage"));
    // Until the server has had enough of it: then a new connection.
    while (!m_stop && tcp.SendBinary(Random(random, 1 + random() % 900))) {
        ++m_actions;
    }
}

void HostilePeer::UdpGarbage()
{
    std::mt19937 random(2);
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in source = Address(m_from, 0);
    sockaddr_in server = Address("127.0.0.1", m_udpPort);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source);
    while (!m_stop) {
        // About 20,000 a second.
        for (int i = 0; i < 200; ++i) {
            Bytes datagram = Random(random, 1 + random() % 1200);
            ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof server);
            ++m_actions;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd);
}

void HostilePeer::Churn()
{
    {
        RawTcp tcp(m_webSocketPort, m_from);
        if (m_actions % 2 == 0) {
            tcp.HandshakeWebSocket();
        }
    }
    ++m_actions;
    ENetAddress source{};
    enet_address_set_host_ip(&source, m_from.c_str());
    ENetHost* host = enet_host_create(&source, 1, 2, 0, 0);
    if (!host) {
        return;
    }
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = m_udpPort;
    if (enet_host_connect(host, &address, 2, enet_uint32(Kestrel::ID::APIKey))) {
        ENetEvent event;
        enet_host_service(host, &event, 20);
        ++m_actions;
    }
    enet_host_destroy(host);
}

void HostilePeer::SlowReader()
{
    RawTcp tcp(m_webSocketPort, m_from);
    if (!tcp.HandshakeWebSocket()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    tcp.SendBinary(Hello("Deaf"));
    // 50 a second, within the message rate, until the server drops it.
    while (!m_stop && tcp.SendBinary({Kestrel::ID::QueryRoomList})) {
        ++m_actions;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void HostilePeer::Oversized()
{
    RawTcp tcp(m_webSocketPort, m_from);
    if (!tcp.HandshakeWebSocket()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    tcp.Write(OversizedFrameStart(64 * 1024));
    ++m_actions;
    tcp.WaitClosed(std::chrono::milliseconds(1000));
}

} // namespace KestrelLoad
