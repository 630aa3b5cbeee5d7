/*
 * Carries a client's id and name, the spectator count, the player slots and a latency as one
 * message.
 */
#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel {

// A spectator has taken a player slot.
struct SpectatorToPlayer : WireMessage<SpectatorToPlayer, ID::SpectatorToPlayer> {
    std::int32_t clientID = -1;
    std::string playerName;
    std::int32_t numSpectators = 0;
    std::vector<std::int32_t> playerSlots;
    std::int32_t baseLatency = 0;

    // Binds to a const or a mutable message and gives references to its fields.
    static auto Fields(auto& self)
    {
        return std::tie(self.clientID, self.playerName, self.numSpectators, self.playerSlots, self.baseLatency);
    }
};

} // namespace Kestrel
