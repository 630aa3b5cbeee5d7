#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// Asks for a player slot of the room.
struct TryTakeSlot : WireMessage<TryTakeSlot, ID::TryTakeSlot> {
    std::int32_t slotIndex = 0;

    static auto Fields(auto& self) { return std::tie(self.slotIndex); }
};

} // namespace Kestrel
