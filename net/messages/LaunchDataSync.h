#pragma once

#include "net/ID.h"
#include "net/InputData.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <vector>

namespace Kestrel {

// What a client joining a running room starts from: the input the room holds, the
// player slots, and a compressed saved state of the game with its frame step.
struct LaunchDataSync : WireMessage<LaunchDataSync, ID::LaunchDataSync> {
    std::vector<InputData> input;
    std::vector<std::int32_t> playerSlots;
    std::int32_t restoreStep = 0;
    std::vector<std::uint8_t> restoreData;
    std::int32_t numSpectators = 0;

    // A restore step of 0 or less means the room has no saved state yet, whatever
    // restoreData holds.
    bool HasRestoreState() const { return restoreStep > 0; }

    static auto Fields(auto& self)
    {
        return std::tie(self.input, self.playerSlots, self.restoreStep, self.restoreData, self.numSpectators);
    }
};

} // namespace Kestrel
