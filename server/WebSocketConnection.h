#pragma once

#include "server/Outbox.h"

namespace KestrelServer {

// One WebSocket connection as the listener drives it, whether plain or over TLS.
class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;

    // Sends the message as one binary frame after those queued before it.
    virtual void Queue(SharedBytes message) = 0;
    // Closes the WebSocket once every queued message has gone out.
    virtual void CloseWhenSent() = 0;
    // The largest message it takes from now on; a larger one ends it.
    virtual void LimitIncoming(std::size_t maxBytes) = 0;
};

} // namespace KestrelServer
