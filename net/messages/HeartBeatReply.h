#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// The server's answer to a heartbeat: the echoed client time and the server's clock
// (ticks since 1970-01-01 UTC), for the round trip and the clock offset.
struct HeartBeatReply : WireMessage<HeartBeatReply, ID::HeartBeatReply> {
    std::int64_t clientTimestamp = 0;
    std::int64_t serverTimestamp = 0;

    static auto Fields(auto& self) { return std::tie(self.clientTimestamp, self.serverTimestamp); }
};

} // namespace Kestrel
