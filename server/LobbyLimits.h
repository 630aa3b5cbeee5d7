#pragma once

#include <chrono>

namespace KestrelServer {

// The bounds the lobby keeps to; each one is settable on the server's command line.
struct LobbyLimits {
    // The most that may be set for rooms and for input records: what the server sends
    // must stay within the largest message a client takes.
    static constexpr int MAX_ROOMS = 20'000;
    static constexpr int MAX_INPUT_HISTORY = 1'000'000;

    // Connections at once, introduced or not.
    int maxClients = 1000;
    int maxRooms = 500;
    // Input records a room keeps; beyond it the oldest go, each slot keeping its current word.
    int maxInputHistory = 200000;
    // Messages a client may send per second on average; twice as many may arrive at once.
    int messageRate = 120;
    // Malformed, oversized or over-the-rate messages a client may send in a minute; one
    // more and it is disconnected.
    int maxBadMessages = 10;
    // How long a client asked for a restore frame has to answer.
    std::chrono::milliseconds supplierTimeout{5000};
};

} // namespace KestrelServer
