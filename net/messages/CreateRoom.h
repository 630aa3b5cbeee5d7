#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <string>

namespace Kestrel {

// Asks the server to open a room for a game.
struct CreateRoom : WireMessage<CreateRoom, ID::CreateRoom> {
    std::string roomName;
    std::string romName;
    std::int32_t romFPS = 60;
    std::uint8_t maxPlayers = 0;
    std::uint8_t roomFlags = 0;

    static auto Fields(auto& self)
    {
        return std::tie(self.roomName, self.romName, self.romFPS, self.maxPlayers, self.roomFlags);
    }
};

} // namespace Kestrel
