#pragma once

#include <cstdint>
#include <vector>

namespace Kestrel {

// A message without fields: its identifier byte is the whole message. A receiver
// recognises it by byte 0 alone and ignores any bytes after it.
struct BareMessage {
    std::uint8_t id = 0;

    int GetDataSize() const { return 1; }
    std::vector<std::uint8_t> Encode() const { return {id}; }

    bool operator==(const BareMessage&) const = default;
};

} // namespace Kestrel
