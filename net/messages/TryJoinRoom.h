#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// Asks to join a room of the room list.
struct TryJoinRoom : WireMessage<TryJoinRoom, ID::TryJoinRoom> {
    std::int32_t roomID = 0;

    static auto Fields(auto& self) { return std::tie(self.roomID); }
};

} // namespace Kestrel
