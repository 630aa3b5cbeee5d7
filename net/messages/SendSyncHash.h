#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// A checksum of the game state at a frame step, for the server to compare.
struct SendSyncHash : WireMessage<SendSyncHash, ID::SendSyncHash> {
    std::int32_t syncHash = 0;
    std::int32_t syncFrame = 0;

    static auto Fields(auto& self) { return std::tie(self.syncHash, self.syncFrame); }
};

} // namespace Kestrel
