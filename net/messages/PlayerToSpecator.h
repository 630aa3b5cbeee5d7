#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <vector>

namespace Kestrel {

// A player has given up a slot to watch.
struct PlayerToSpecator : WireMessage<PlayerToSpecator, ID::PlayerToSpecator> {
    std::int32_t clientID = -1;
    std::int32_t numSpectators = 0;
    std::vector<std::int32_t> playerSlots;
    std::int32_t baseLatency = 0;

    static auto Fields(auto& self)
    {
        return std::tie(self.clientID, self.numSpectators, self.playerSlots, self.baseLatency);
    }
};

} // namespace Kestrel
