#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel {

// The room the client has joined: its game, when its step 0 began on the server's
// clock, and the client in each player slot (-1 for a free one).
struct JoinRoomSuccess : WireMessage<JoinRoomSuccess, ID::JoinRoomSuccess> {
    std::int32_t roomID = 0;
    std::int32_t hostClientID = -1;
    std::string romName;
    std::uint8_t roomFlags = 0;
    std::int64_t roomStartTime = 0;
    std::vector<std::int32_t> playerSlots;
    std::vector<std::string> playerNames;
    std::int32_t numSpectators = 0;
    std::int32_t baseLatency = 0;

    static auto Fields(auto& self)
    {
        return std::tie(self.roomID, self.hostClientID, self.romName, self.roomFlags, self.roomStartTime,
            self.playerSlots, self.playerNames, self.numSpectators, self.baseLatency);
    }
};

} // namespace Kestrel
