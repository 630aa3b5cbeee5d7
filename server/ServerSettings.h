#pragma once

#include "server/LobbyLimits.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace KestrelServer {

// Everything the server is started with.
struct ServerSettings {
    static constexpr std::uint16_t DEFAULT_UDP_PORT = 7000;
    static constexpr std::uint16_t DEFAULT_WS_PORT = 7001;

    // An IPv4 address; both listeners use it.
    std::string bindAddress = "0.0.0.0";
    // 0 for any free port.
    std::uint16_t udpPort = DEFAULT_UDP_PORT;
    std::uint16_t webSocketPort = DEFAULT_WS_PORT;
    // Both set: the WebSocket listener speaks TLS (wss).
    std::string certificateFile;
    std::string keyFile;
    LobbyLimits limits;
    // Connections at once from one address, on both transports together.
    int maxConnectionsPerAddress = 16;
    // How long a WebSocket connection has for its TLS and WebSocket handshakes.
    std::chrono::milliseconds handshakeTimeout{10000};
    // Reliable-UDP hosts sharing the port, each serviced on a thread of its own.
    int udpThreads = 2;
    std::chrono::seconds countersInterval{60};
};

} // namespace KestrelServer
