#pragma once

#include "tests/server/TestClient.h"

#include <memory>

namespace KestrelTest {

// A test client over WebSocket, plain or over TLS (which trusts any certificate): it
// connects on the test's thread, then reads and writes on a thread of its own. Beast is
// kept out of this header so that only WebSocketTestClient.cpp compiles it.
class WebSocketTestClient : public TestClient {
public:
    explicit WebSocketTestClient(std::uint16_t port);
    WebSocketTestClient(const WebSocketTestClient&) = delete;
    WebSocketTestClient& operator=(const WebSocketTestClient&) = delete;
    ~WebSocketTestClient() override;

    void SendBytes(std::vector<std::uint8_t> bytes) override;
    // A text frame, which the server does not read (it counts as a bad message).
    void SendText(const std::string& text);
    std::optional<std::vector<std::uint8_t>> ReceiveBytes(std::chrono::milliseconds timeout) override;
    bool WaitClosed(std::chrono::milliseconds timeout) override;
    void Close() override;

    class Connection;

protected:
    enum class Security { Plain, Tls };
    WebSocketTestClient(std::uint16_t port, Security security);

private:
    std::unique_ptr<Connection> m_connection;
};

class SecureWebSocketTestClient : public WebSocketTestClient {
public:
    explicit SecureWebSocketTestClient(std::uint16_t port) : WebSocketTestClient(port, Security::Tls) {}
};

} // namespace KestrelTest
