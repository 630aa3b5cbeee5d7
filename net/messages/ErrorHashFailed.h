#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// The server found a client's game state checksum different from the room's.
struct ErrorHashFailed : WireMessage<ErrorHashFailed, ID::ErrorHashFailed> {
    std::int32_t frameNumber = 0;
    std::int32_t expectedHash = 0;

    static auto Fields(auto& self) { return std::tie(self.frameNumber, self.expectedHash); }
};

} // namespace Kestrel
