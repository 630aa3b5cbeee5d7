#pragma once

#include "tests/net/PeerLog.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KestrelTest {

// A small WebSocket server in the test's process, on a free loopback port, plain or over
// TLS: it accepts clients, keeps the binary frames they send, counts their text frames,
// answers through a responder, and sends or closes when the test says so. Its I/O runs on
// a thread of its own.
class WebsocketTestPeer {
public:
    using Responder = std::function<std::vector<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>& message)>;

    struct Tls {
        std::string certificatePem;
        std::string keyPem;
    };

    explicit WebsocketTestPeer(Responder responder = {}, std::optional<Tls> tls = std::nullopt);
    WebsocketTestPeer(const WebsocketTestPeer&) = delete;
    WebsocketTestPeer& operator=(const WebsocketTestPeer&) = delete;
    ~WebsocketTestPeer();

    std::uint16_t Port() const;
    // ws://127.0.0.1:port/, or wss://localhost:port/ over TLS.
    std::string Url() const;

    // To every open client.
    void Send(std::vector<std::uint8_t> message);
    void SendText(std::string text);
    void CloseClients();

    PeerLog received;
    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
    std::atomic<int> textFrames{0};
    // Clients that went away before the WebSocket opened (a refused certificate).
    std::atomic<int> failedHandshakes{0};

    struct Server;

private:
    std::unique_ptr<Server> m_server;
};

} // namespace KestrelTest
