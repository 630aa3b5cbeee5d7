#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel {

// One room of the server's room list. The list travels as one transport message of
// these records (see RoomList).
struct RoomDefinition : WireMessage<RoomDefinition, ID::RoomDefinition> {
    std::int32_t roomID = 0;
    std::string roomName;
    std::string romName;
    std::uint8_t roomFlags = 0;
    std::uint8_t numPlayers = 0;
    std::int32_t numSpectators = 0;

    static auto Fields(auto& self)
    {
        return std::tie(self.roomID, self.roomName, self.romName, self.roomFlags, self.numPlayers, self.numSpectators);
    }
};

} // namespace Kestrel
