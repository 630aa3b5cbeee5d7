#pragma once

#include "server/MessageBytes.h"

#include <cstdint>
#include <memory>

namespace KestrelServer {

// A transport connection, numbered by the server; never reused while the server runs.
using ConnectionId = std::uint64_t;
// One encoded message, shared by every connection it goes to.
using SharedBytes = std::shared_ptr<const MessageBytes>;

// Where the lobby's messages go. Each connection's messages leave in the order given.
class Outbox {
public:
    virtual ~Outbox() = default;

    virtual void Send(ConnectionId connection, SharedBytes message) = 0;
    // A second copy of a message sent (or to be sent) with Send, for a connection whose
    // link loses datagrams: unreliable and unordered, so no lost message holds it up.
    // Nothing where the transport loses nothing or the link is quick enough to resend.
    virtual void SendCopy(ConnectionId, SharedBytes) {}
    // Ends the connection once what was sent to it before has gone out.
    virtual void Close(ConnectionId connection) = 0;
    // The largest message the transport takes from the connection from now on; a larger
    // one ends the connection. Transports start each connection at the small limit.
    virtual void LimitIncoming(ConnectionId, std::size_t) {}
};

} // namespace KestrelServer
