#pragma once

#include "net/WebsocketEvents.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Kestrel {

// A WebSocket client for one ws:// or wss:// URL, on an I/O thread of its own: connect,
// close and binary send are asynchronous and may be asked for from any thread; the events
// are raised on the I/O thread. wss:// certificates are checked against the system's
// store (OpenSSL's default paths, which SSL_CERT_FILE and SSL_CERT_DIR move) and must
// name the host.
class WebsocketClient {
public:
    WebsocketClient(const std::string& url, WebsocketEvents events);
    WebsocketClient(const WebsocketClient&) = delete;
    WebsocketClient& operator=(const WebsocketClient&) = delete;
    // Stops the I/O thread; no event is raised once this has returned.
    ~WebsocketClient();

    // A URL that cannot be used reports an error, then the close.
    void ConnectAsync();
    void CloseAsync();
    // A copy of the message goes out as one binary frame, after those sent before it;
    // dropped while the connection is not open.
    void SendAsync(std::span<const std::uint8_t> message);

private:
    struct Connection;

    std::unique_ptr<Connection> m_connection;
};

} // namespace Kestrel
