#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// The client's keep-alive: when it was sent (UTC ticks since 0001-01-01) and the
// client's average round trip in milliseconds.
struct HeartBeat : WireMessage<HeartBeat, ID::HeartBeat> {
    std::int64_t clientTimestamp = 0;
    std::int32_t clientLatency = 0;

    static auto Fields(auto& self) { return std::tie(self.clientTimestamp, self.clientLatency); }
};

} // namespace Kestrel
