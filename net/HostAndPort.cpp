/*
 * Splits a server address at its only colon and turns the text after it into a 16-bit port.
 */
#include "net/HostAndPort.h"

#include <charconv>

namespace Kestrel {

std::optional<HostAndPort> HostAndPort::Parse(std::string_view address)
{
    std::size_t colon = address.find(':');
    if (colon == 0 || colon == std::string_view::npos || address.find(':', colon + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view portText = address.substr(colon + 1);
    std::uint16_t port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // An overflow such as 70000 sets the error; trailing characters, as in 80x, stop end short of
    // the text.
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size()) {
        return std::nullopt;
    }
    return HostAndPort{std::string(address.substr(0, colon)), port};
}

} // namespace Kestrel
