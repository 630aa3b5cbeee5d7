#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <string>

namespace Kestrel {

// The client's first message once the transport opens: its build's key and the
// player's name.
struct NewConnection : WireMessage<NewConnection, ID::NewConnection> {
    std::int32_t apiKey = ID::APIKey;
    std::string playerName;

    static auto Fields(auto& self) { return std::tie(self.apiKey, self.playerName); }
};

} // namespace Kestrel
