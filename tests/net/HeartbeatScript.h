#pragma once

#include "net/ClockTicks.h"
#include "net/ID.h"
#include "net/messages/HeartBeat.h"
#include "net/messages/HeartBeatReply.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace KestrelTest {

// A test server's answers to heartbeats: reply n (from 0) says the heartbeat left
// `delay(n)` ticks earlier than it did, and gives `serverTime(n)` as the server's clock
// (ticks since 1970; the real clock unless told otherwise). Runs on the peer's thread.
struct HeartbeatScript {
    std::function<std::int64_t(int)> delay = [](int) { return std::int64_t{0}; };
    std::function<std::int64_t(int)> serverTime = [](int) { return Kestrel::ClockTicks::UtcNow() - Kestrel::ClockTicks::UNIX_EPOCH; };
    int replies = 0;

    std::vector<std::vector<std::uint8_t>> Answer(const std::vector<std::uint8_t>& message)
    {
        std::optional<Kestrel::HeartBeat> heartbeat;
        if (message.empty() || message[0] != Kestrel::ID::HeartBeat || !(heartbeat = Kestrel::HeartBeat::FromBytes(message))) {
            return {};
        }
        Kestrel::HeartBeatReply reply;
        reply.clientTimestamp = heartbeat->clientTimestamp - delay(replies);
        reply.serverTimestamp = serverTime(replies);
        ++replies;
        return {reply.Encode()};
    }
};

} // namespace KestrelTest
