/*
 * Cuts a WebSocket URL into scheme, authority and remainder, then takes the host and port from the
 * authority and the request target from the remainder. HostHeader reverses part of this, putting
 * back the brackets that Parse strips.
 */
#include "net/WebsocketUrl.h"

#include <charconv>
#include <cstdint>

namespace Kestrel {

namespace {

constexpr std::string_view PLAIN_SCHEME = "ws://";
constexpr std::string_view SECURE_SCHEME = "wss://";

// Parsing into 16 bits makes 65536 an out-of-range error, and the end check refuses trailing text
// such as "80x".
bool IsPort(std::string_view text)
{
    std::uint16_t port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && port > 0;
}

} // namespace

std::optional<WebsocketUrl> WebsocketUrl::Parse(std::string_view url)
{
    WebsocketUrl parsed;
    if (url.starts_with(SECURE_SCHEME)) {
        parsed.secure = true;
        url.remove_prefix(SECURE_SCHEME.size());
    } else if (url.starts_with(PLAIN_SCHEME)) {
        url.remove_prefix(PLAIN_SCHEME.size());
    } else {
        return std::nullopt;
    }
    std::size_t pathStart = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, pathStart);
    std::string_view rest = pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view portText;
    if (authority.starts_with('[')) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        parsed.host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        // portText is assigned inside the condition and stays empty when nothing follows the
        // bracket, which later selects the default port. A colon with no digits after it is
        // refused.
        if (!after.empty() && (!after.starts_with(':') || !IsPort(portText = after.substr(1)))) {
            return std::nullopt;
        }
    } else {
        // The first colon splits host from port, so an IPv6 address without brackets is refused:
        // fe80::1 would leave ":1" as its port.
        std::size_t colon = authority.find(':');
        parsed.host = authority.substr(0, colon);
        if (colon != std::string_view::npos && !IsPort(portText = authority.substr(colon + 1))) {
            return std::nullopt;
        }
    }
    if (parsed.host.empty()) {
        return std::nullopt;
    }
    parsed.port = portText.empty() ? (parsed.secure ? "443" : "80") : std::string(portText);
    // The fragment stays with the client.
    std::string_view target = rest.substr(0, rest.find('#'));
    parsed.target = target;
    if (!parsed.target.starts_with('/')) {
        parsed.target.insert(parsed.target.begin(), '/');
    }
    return parsed;
}

std::string WebsocketUrl::HostHeader() const
{
    // An IPv6 address goes in brackets.
    bool bracketed = host.find(':') != std::string::npos;
    std::string header;
    header.append(bracketed ? "[" : "").append(host).append(bracketed ? "]" : "").append(":").append(port);
    return header;
}

} // namespace Kestrel
