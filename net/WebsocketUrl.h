#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Kestrel {

// A ws:// or wss:// URL taken apart: whether it is secure, the host (an IPv6 address
// without its brackets), the port (80 or 443 when not given) and the request target.
struct WebsocketUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string target;

    // None for another scheme, a missing host, a port that is not a number from 1 to
    // 65535, or user information (which would go out in the clear).
    static std::optional<WebsocketUrl> Parse(std::string_view url);

    // What the Host header carries.
    std::string HostHeader() const;
};

} // namespace Kestrel
