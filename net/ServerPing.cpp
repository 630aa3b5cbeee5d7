/*
 * Picks the probe port from the preferences, pairs it with a datagram builder as the ICMP
 * fallback, and installs the result as the ping source. Install reads the preference once, so a
 * later change has no effect until it runs again.
 */
#include "net/ServerPing.h"

#include "engine/Application.h"
#include "engine/OakUtils.h"
#include "engine/Ping.h"
#include "net/PingProbe.h"

namespace Kestrel {

Oak::SystemPingSource::EchoProbe ServerPing::Probe(std::uint16_t port)
{
    return {port, [](std::uint64_t token) {
                PingProbe::Datagram datagram = PingProbe::Make(token);
                return std::vector<std::uint8_t>(datagram.begin(), datagram.end());
            }};
}

std::uint16_t ServerPing::ProbePort(const Oak::PreferenceStore& preferences)
{
    if (!preferences.HasKey(PROBE_PORT_KEY)) {
        return DEFAULT_PROBE_PORT;
    }
    int port = preferences.GetInt(PROBE_PORT_KEY, -1);
    // The range is tested while the value is still an int: 65536 cut to 16 bits would turn into
    // port 0.
    if (port < 1 || port > 65535) {
        OakUtils::LogWarning(std::string(PROBE_PORT_KEY) + " must be a port from 1 to 65535; probing port " +
                             std::to_string(DEFAULT_PROBE_PORT));
        return DEFAULT_PROBE_PORT;
    }
    return static_cast<std::uint16_t>(port);
}

void ServerPing::Install()
{
    Oak::SystemPingSource::Options options;
    options.probe = Probe(ProbePort(Oak::Application::Preferences()));
    Oak::Ping::SetSource(std::make_shared<Oak::SystemPingSource>(std::move(options)));
}

} // namespace Kestrel
