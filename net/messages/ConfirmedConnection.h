#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// The server accepts the client and tells it its identity.
struct ConfirmedConnection : WireMessage<ConfirmedConnection, ID::ConfirmedConnection> {
    std::int32_t clientID = -1;
    std::int32_t key = -1;

    static auto Fields(auto& self) { return std::tie(self.clientID, self.key); }
};

} // namespace Kestrel
