#pragma once

#include <cstdint>

namespace Kestrel {

// The transport a server is reached over.
enum class ServerType : std::int32_t {
    Websockets = 0,
    ReliableUdp = 1,
};

} // namespace Kestrel
