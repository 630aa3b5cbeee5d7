#pragma once

#include "engine/PreferenceStore.h"
#include "engine/SystemPingSource.h"

#include <cstdint>

namespace Kestrel {

// The ping facility as the client sets it up: ICMP echo where the system allows it, else
// the probe datagram (PingProbe) that kestrel-server answers on its UDP port. The port is
// the preference NETWORK.PING_PROBE_PORT, by default the server's default UDP port.
class ServerPing {
public:
    static constexpr const char* PROBE_PORT_KEY = "NETWORK.PING_PROBE_PORT";
    // kestrel-server's default UDP port.
    static constexpr std::uint16_t DEFAULT_PROBE_PORT = 7000;

    static Oak::SystemPingSource::EchoProbe Probe(std::uint16_t port);
    // A stored value that is not a port from 1 to 65535 is refused with a warning.
    static std::uint16_t ProbePort(const Oak::PreferenceStore& preferences);
    // Makes the system's ping, with this fallback, the program's ping source.
    static void Install();
};

} // namespace Kestrel
