#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// A spectator has left the room.
struct SpectatorLeft : WireMessage<SpectatorLeft, ID::SpectatorLeft> {
    std::int32_t clientID = -1;
    std::int32_t numSpectators = 0;

    static auto Fields(auto& self) { return std::tie(self.clientID, self.numSpectators); }
};

} // namespace Kestrel
