#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Kestrel {

// What a WebSocket client reports, on its I/O thread.
struct WebsocketEvents {
    std::function<void()> open;
    // Once per connection attempt, whether it opened or not.
    std::function<void()> close;
    std::function<void(const std::string& message)> error;
    // The payload is the client's until the call returns.
    std::function<void(std::span<const std::uint8_t> payload, bool binary)> message;
};

} // namespace Kestrel
