#pragma once

#include <enet/enet.h>

namespace Kestrel {

// ENet settings for small real-time messages over links that delay and lose datagrams,
// used by the client and the server alike.
namespace EnetTuning {

// ENet's throttle slows a peer whenever a round trip comes back slower than the last:
// on a link with jitter that happens all the time, and then it throws unreliable copies
// away and shrinks the reliable window until bulk data (a late joiner's launch data)
// crawls. Messages here are small and few, so the throttle stays fully open.
constexpr enet_uint32 THROTTLE_ACCELERATION = ENET_PEER_PACKET_THROTTLE_SCALE;
constexpr enet_uint32 THROTTLE_DECELERATION = 0;
// A peer that hears nothing for this long pings, so that silence means the other side
// has gone quiet, not that it had nothing to say.
constexpr enet_uint32 PING_INTERVAL_MS = 200;

// enet_host_service, less one thing: a second after any peer connects or leaves, ENet
// sends each connected peer its host's bandwidth limits again, reliably. A host without
// limits (ours have none) would only repeat what the connection's handshake said, and a
// server with a thousand peers would send a thousand datagrams at once and take as many
// acknowledgements.
inline int Service(ENetHost* host, ENetEvent* event, enet_uint32 timeoutMs)
{
    if (host->incomingBandwidth == 0 && host->outgoingBandwidth == 0) {
        host->recalculateBandwidthLimits = 0;
    }
    return enet_host_service(host, event, timeoutMs);
}

inline void TuneForRealTime(ENetPeer* peer)
{
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, THROTTLE_ACCELERATION, THROTTLE_DECELERATION);
    enet_peer_ping_interval(peer, PING_INTERVAL_MS);
}

} // namespace EnetTuning

} // namespace Kestrel
