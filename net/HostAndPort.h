#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrel {

// A reliable-UDP server address: a host (numeric or a name), a colon and the port as a
// decimal number.
struct HostAndPort {
    std::string host;
    std::uint16_t port = 0;

    // None without a host, without exactly one colon, or with a port that is not a whole
    // number from 0 to 65535.
    static std::optional<HostAndPort> Parse(std::string_view address);
};

} // namespace Kestrel
