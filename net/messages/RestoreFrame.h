#pragma once

#include "net/ID.h"
#include "net/WireMessage.h"

#include <cstdint>
#include <vector>

namespace Kestrel {

// A saved core state of a running game, compressed, that the server passes to a
// client joining late.
struct RestoreFrame : WireMessage<RestoreFrame, ID::RestoreFrame> {
    std::int32_t step = 0;
    std::vector<std::uint8_t> data;

    static auto Fields(auto& self) { return std::tie(self.step, self.data); }
};

} // namespace Kestrel
