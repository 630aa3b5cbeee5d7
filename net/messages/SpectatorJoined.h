#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// A client has started watching the room.
struct SpectatorJoined : WireMessage<SpectatorJoined, ID::SpectatorJoined> {
    std::int32_t clientID = -1;
    std::int32_t numSpectators = 0;

    static auto Fields(auto& self) { return std::tie(self.clientID, self.numSpectators); }
};

} // namespace Kestrel
