#pragma once

#include "server/Outbox.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace KestrelServer {

class Transport;

// What a listener's thread hands to the lobby: a connection that opened, went quiet
// or closed, or a message that arrived (or was too large for the transport, or a
// WebSocket text frame).
struct NetEvent {
    // Quiet: the transport has heard nothing at all from the peer for a while (it pings
    // an idle peer), so the client has likely vanished though its connection is open.
    enum class Kind { Opened, Message, Oversized, Text, Quiet, Closed };

    Kind kind = Kind::Message;
    ConnectionId connection = 0;
    // Opened: the listener that carries the connection, and the transport's name and the
    // peer's address, for the log.
    Transport* transport = nullptr;
    std::string origin;
    // Opened: false when the transport's connection key was wrong.
    bool keyAccepted = true;
    // Message: where the whole message lies in its batch's bytes (EventBatch::BytesOf),
    // and when the listener took it from the network, which is what its sender's message
    // rate counts (not when the lobby gets to it).
    std::size_t bytesAt = 0;
    std::size_t byteCount = 0;
    std::chrono::steady_clock::time_point arrivedAt{};
};

} // namespace KestrelServer
