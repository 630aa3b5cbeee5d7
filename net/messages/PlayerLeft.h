#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <vector>

namespace Kestrel {

// A player has left the room, freeing a slot.
struct PlayerLeft : WireMessage<PlayerLeft, ID::PlayerLeft> {
    std::int32_t clientID = -1;
    std::vector<std::int32_t> playerSlots;
    std::int32_t baseLatency = 0;

    static auto Fields(auto& self) { return std::tie(self.clientID, self.playerSlots, self.baseLatency); }
};

} // namespace Kestrel
