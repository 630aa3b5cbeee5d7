/*
 * Moves ENet's own acknowledgement nodes between a peer's list and m_held, without copying them.
 * Take unlinks those of reliable data; Return links them back when the peer has something to send
 * or the time is up, and frees them when the connection is gone. While held, a node is on no ENet
 * list, so this class must free it.
 */
#include "server/HeldAcknowledgements.h"

#include <enet/callbacks.h>

#include <algorithm>

namespace KestrelServer {

namespace {

bool IsOfReliableData(const ENetAcknowledgement& acknowledgement)
{
    auto command = acknowledgement.command.header.command & ENET_PROTOCOL_COMMAND_MASK;
    return command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE || command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
}

} // namespace

bool HeldAcknowledgements::Supported()
{
    return enet_linked_version() == ENET_VERSION;
}

HeldAcknowledgements::~HeldAcknowledgements()
{
    for (const Held& held : m_held) {
        enet_free(held.acknowledgement);
    }
}

void HeldAcknowledgements::Take(ENetPeer& peer, Clock::time_point now)
{
    if (peer.state != ENET_PEER_STATE_CONNECTED || !peer.data) {
        return;
    }
    ENetListIterator end = enet_list_end(&peer.acknowledgements);
    for (ENetListIterator node = enet_list_begin(&peer.acknowledgements); node != end;) {
        auto* acknowledgement = reinterpret_cast<ENetAcknowledgement*>(node);
        // Stepped on before the removal, so that the walk does not need the links of a node
        // already taken out.
        node = enet_list_next(node);
        if (IsOfReliableData(*acknowledgement)) {
            enet_list_remove(&acknowledgement->acknowledgementList);
            m_held.push_back({acknowledgement, &peer, peer.connectID, peer.data, now});
        }
    }
}

void HeldAcknowledgements::Return(Clock::time_point now)
{
    // The predicate does the work as well: true means the node was freed or handed back, so m_held
    // must drop it. Those kept stay in order, which Due relies on.
    auto kept = std::ranges::remove_if(m_held, [now](const Held& held) {
        if (!IsStillConnected(held)) {
            enet_free(held.acknowledgement);
            return true;
        }
        if (now - held.taken < HOLD_TIME && !HasSomethingToSend(*held.peer)) {
            return false;
        }
        enet_list_insert(enet_list_end(&held.peer->acknowledgements), held.acknowledgement);
        return true;
    });
    m_held.erase(kept.begin(), kept.end());
}

void HeldAcknowledgements::ReturnAll()
{
    if (!m_held.empty()) {
        // The newest one's deadline makes the time up for all: taken at 5 ms, it gives 6, and 1 is
        // not less than HOLD_TIME.
        Return(m_held.back().taken + HOLD_TIME);
    }
}

std::optional<HeldAcknowledgements::Clock::time_point> HeldAcknowledgements::Due() const
{
    if (m_held.empty()) {
        return std::nullopt;
    }
    return m_held.front().taken + HOLD_TIME;
}

bool HeldAcknowledgements::IsStillConnected(const Held& held)
{
    const ENetPeer& peer = *held.peer;
    return peer.connectID == held.connectId && peer.data == held.data
        && (peer.state == ENET_PEER_STATE_CONNECTED || peer.state == ENET_PEER_STATE_DISCONNECT_LATER);
}

bool HeldAcknowledgements::HasSomethingToSend(const ENetPeer& peer)
{
    return !enet_list_empty(&peer.outgoingCommands);
}

} // namespace KestrelServer
