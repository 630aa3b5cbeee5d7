#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// The server refused to let the client join a room.
struct JoinRoomFailed : WireMessage<JoinRoomFailed, ID::JoinRoomFailed> {
    std::int32_t roomID = 0;

    static auto Fields(auto& self) { return std::tie(self.roomID); }
};

} // namespace Kestrel
