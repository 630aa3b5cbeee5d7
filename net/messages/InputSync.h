#pragma once

#include "net/ID.h"
#include "net/InputData.h"
#include "net/WireMessage.h"

#include <cstdint>

namespace Kestrel {

// One player's input for one frame step, sent by its player and relayed by the server.
struct InputSync : WireMessage<InputSync, ID::InputSync> {
    InputData input;

    static auto Fields(auto& self) { return std::tie(self.input); }
};

} // namespace Kestrel
