// Any bytes as a server list file, and as the addresses in one. A list that parses
// offers at least one server, and every entry holds an address its transport can use.
#include "net/HostAndPort.h"
#include "net/ServerList.h"
#include "net/WebsocketUrl.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <string_view>

using namespace Kestrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ServerList::Parsed parsed = ServerList::Parse(text);
    KestrelFuzz::Require(parsed.error.empty() != parsed.servers.empty(), "a list parses to servers or to an error");
    KestrelFuzz::Require(parsed.error.empty() || parsed.error.rfind("line ", 0) == 0, "an error names its line");
    for (const ServerConfig& server : parsed.servers) {
        bool usable = server.serverType == ServerType::ReliableUdp ? HostAndPort::Parse(server.connectAddress).has_value()
                                                                   : WebsocketUrl::Parse(server.connectAddress).has_value();
        KestrelFuzz::Require(usable, "every entry's address can be used");
    }
    if (std::optional<WebsocketUrl> url = WebsocketUrl::Parse(text)) {
        KestrelFuzz::Require(!url->host.empty() && url->target.starts_with('/'), "a URL has a host and a target");
    }
    if (std::optional<HostAndPort> address = HostAndPort::Parse(text)) {
        KestrelFuzz::Require(!address->host.empty(), "an address has a host");
    }
    return 0;
}
