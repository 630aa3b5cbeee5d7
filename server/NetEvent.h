#pragma once

#include "engine/ThreadSafeQueue.h"
#include "server/Outbox.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace KestrelServer {

class Transport;

// What a listener's thread hands to the main loop: a connection that opened, went quiet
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
    // Message: the whole message, and when the listener took it from the network, which
    // is what its sender's message rate counts (not when the lobby gets to it).
    std::vector<std::uint8_t> bytes;
    std::chrono::steady_clock::time_point arrivedAt{};
};

// Events travel in batches: a listener hands over what one round of its work gathered.
using EventQueue = Oak::ThreadSafeQueue<std::vector<NetEvent>>;

} // namespace KestrelServer
