#pragma once

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace KestrelTest {

// A TCP connection to the server from a loopback address of the test's choice, which
// does only what the test says: no handshake until asked, and it reads nothing unless
// asked, with a small receive buffer so that what the server sends piles up at its end.
class RawTcp {
public:
    RawTcp(std::uint16_t port, const std::string& from = "127.0.0.1");
    RawTcp(const RawTcp&) = delete;
    RawTcp& operator=(const RawTcp&) = delete;
    ~RawTcp();

    bool IsConnected() const { return m_connected; }
    // False once the connection is gone.
    bool Write(const std::vector<std::uint8_t>& bytes);
    // True once the server has closed the connection, waiting up to `timeout` for it;
    // what arrives meanwhile is read and dropped.
    bool WaitClosed(std::chrono::milliseconds timeout);

    // The WebSocket handshake, then binary frames (masked, as a client's are).
    bool HandshakeWebSocket();
    bool SendBinary(const std::vector<std::uint8_t>& message);

private:
    int m_fd = -1;
    bool m_connected = false;
};

// An ENet client that sends but never services its host once connected: it takes
// nothing in, so it acknowledges nothing the server sends.
class DeafEnetPeer {
public:
    explicit DeafEnetPeer(std::uint16_t port);
    DeafEnetPeer(const DeafEnetPeer&) = delete;
    DeafEnetPeer& operator=(const DeafEnetPeer&) = delete;
    ~DeafEnetPeer();

    void Send(const std::vector<std::uint8_t>& message);

private:
    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
};

} // namespace KestrelTest
