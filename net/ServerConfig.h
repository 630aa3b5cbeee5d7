#pragma once

#include "net/ServerType.h"

#include <string>

namespace Kestrel {

// One entry of the server list.
struct ServerConfig {
    std::string displayName;
    // Pinged to measure the server's round trip.
    std::string pingIP;
    // ReliableUdp: host, a colon and the port; Websockets: the ws:// or wss:// URL.
    std::string connectAddress;
    // The picture shown beside the name.
    std::string flag;
    ServerType serverType = ServerType::ReliableUdp;
    // Not offered by the connection screen.
    bool development = false;

    bool operator==(const ServerConfig&) const = default;
};

} // namespace Kestrel
