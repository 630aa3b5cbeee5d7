#pragma once

#include <cstdint>

namespace Kestrel {

// Where the server manager's connection stands.
enum class ServerState : std::int32_t {
    OfflineMode = 0,
    Disconnected = 1,
    Connecting = 2,
    Connected = 3,
    Disconnecting = 4,
};

} // namespace Kestrel
