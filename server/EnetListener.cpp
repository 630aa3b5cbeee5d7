#include "server/EnetListener.h"

#include "net/EnetMemory.h"
#include "net/EnetTuning.h"
#include "net/ID.h"
#include "net/PingProbe.h"
#include "server/EnetDatagram.h"

#include <algorithm>
#include <array>
#include <linux/sock_diag.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <span>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace KestrelServer {

// ENet hands the intercept hook a host but no user pointer, so the thread itself remembers its
// listener.
thread_local EnetListener* EnetListener::s_servicing = nullptr;

namespace {

// ENet keeps its own timers (resends, pings), so it is serviced at least this often.
constexpr int SERVICE_INTERVAL_MS = 10;
constexpr auto GOODBYE_TIME = std::chrono::milliseconds(500);
// Room for a burst from many clients; ENet's own 256 KiB overflow with a thousand
// clients, and each datagram lost there is resent only after a round-trip timeout. The
// system caps it (net.core.rmem_max).
constexpr int SOCKET_BUFFER_BYTES = 4 * 1024 * 1024;
// What ENet keeps for each packet besides its data, counted in what waits for a peer.
constexpr std::size_t PACKET_OVERHEAD = 64;
// Copies go only to peers this far away: nearer ones get a lost message resent sooner
// than a copy would help, and the server is spared the extra datagrams.
constexpr enet_uint32 COPY_ROUND_TRIP_MS = 20;
// Datagrams waiting unread beyond this (kernel memory, about a thousand small ones) mean
// the listener itself is behind: its peers' round trips then measure its own delay too.
constexpr std::uint32_t BEHIND_BYTES = 1024 * 1024;
constexpr auto BACKLOG_CHECK_INTERVAL = std::chrono::milliseconds(10);
// While behind, copies go only to peers this much slower than the quickest: the delays a
// backlog adds differ from peer to peer by less, and a client on a slow, lossy link
// (hundreds of milliseconds) still gets them.
constexpr enet_uint32 BEHIND_COPY_ROUND_TRIP_MS = 100;
// A peer the host has heard nothing from for this long is reported quiet. A live client
// is never silent for long (ENet pings an idle peer every EnetTuning::PING_INTERVAL_MS,
// and a player sends input), so even a slow, lossy link does not reach it; a vanished
// player's buttons are released about a second after its last datagram.
constexpr enet_uint32 QUIET_AFTER_MS = 1000;
// A client silent this long is gone; until then a stalled one (a phone asleep) keeps its
// connection. The lobby's own silence limit is the same.
constexpr enet_uint32 PEER_TIMEOUT_MS = 30000;
constexpr auto QUIET_CHECK_INTERVAL = std::chrono::milliseconds(50);
// Rounds this far apart mean the listener itself was held up (an overloaded machine, a
// stopped process): what its peers sent meanwhile may not have come in yet.
constexpr enet_uint32 STALL_MS = 200;
// ENet takes at most this many datagrams from its socket in a service round, and a new
// connection comes in one datagram.
constexpr enet_uint32 DATAGRAMS_PER_ROUND = 256;
constexpr std::size_t CONNECTIONS_PER_ROUND = DATAGRAMS_PER_ROUND;
// Rounds in a row while each takes all that ENet takes in one. A round also sends to
// every peer with something queued, which for a listener that fell behind is all of
// them: one round for each 256 datagrams would then read more slowly than they come, and
// the listener would never catch up.
constexpr int ROUNDS_WHILE_FULL = 4;
// What a round's list of sends keeps at most for the next; a burst's larger one is freed.
constexpr std::size_t KEPT_SENDS = 4096;

// The number sits in the pointer's own bits, so nothing is allocated; a null pointer means the
// peer has no connection.
ConnectionId ConnectionOf(const ENetPeer& peer)
{
    return static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(peer.data));
}

std::string AddressOf(const ENetPeer& peer)
{
    char host[64] = "?";
    enet_address_get_host_ip(&peer.address, host, sizeof host);
    return host;
}

std::string OriginOf(const ENetPeer& peer)
{
    return "enet " + AddressOf(peer) + ":" + std::to_string(peer.address.port);
}

} // namespace

std::uint16_t EnetListener::FreePort(const std::string& bindAddress, std::uint16_t port)
{
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host_ip(&address, bindAddress.c_str()) != 0) {
        throw std::runtime_error("cannot listen on " + bindAddress);
    }
    // Bound without sharing, so that the bind fails when anything holds the port.
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress bound{};
    bool free = socket != ENET_SOCKET_NULL && enet_socket_bind(socket, &address) == 0
        && enet_socket_get_address(socket, &bound) == 0;
    if (socket != ENET_SOCKET_NULL) {
        enet_socket_destroy(socket);
    }
    if (!free) {
        throw std::runtime_error("cannot listen on udp port " + std::to_string(port) + " of " + bindAddress);
    }
    return bound.port;
}

EnetListener::EnetListener(const std::string& bindAddress, std::uint16_t port, Limits limits, ConnectionGate& gate,
    EventQueue& events, std::atomic<ConnectionId>& connectionNumbers, std::string name)
    : m_events(events), m_connectionNumbers(connectionNumbers), m_limits(limits), m_gate(gate), m_name(std::move(name))
{
    if (!Kestrel::EnetMemory::Initialize()) {
        throw std::runtime_error("cannot initialise ENet");
    }
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host_ip(&address, bindAddress.c_str()) != 0) {
        throw std::runtime_error("cannot listen on " + bindAddress);
    }
    // Made unbound, so that the port can be shared before it is bound.
    m_host = enet_host_create(nullptr, std::min(m_limits.peers, MAX_PEERS), CHANNEL_COUNT, 0, 0);
    if (!m_host) {
        throw std::runtime_error("cannot create an ENet host");
    }
    int shared = 1;
    if (::setsockopt(m_host->socket, SOL_SOCKET, SO_REUSEPORT, &shared, sizeof shared) != 0
        || enet_socket_bind(m_host->socket, &address) != 0) {
        enet_host_destroy(m_host);
        throw std::runtime_error("cannot listen on udp port " + std::to_string(port) + " of " + bindAddress);
    }
    m_host->maximumPacketSize = m_limits.maxMessage;
    // ENet itself keeps one address from holding more peers, those still connecting
    // included; one over the gate's share reaches the gate, which says no cleanly.
    m_host->duplicatePeers = m_gate.MaxPerAddress() + 1;
    m_peerStates.resize(m_host->peerCount);
    m_peerSlots = m_host->peerCount;
    FitPeerWalk();
    enet_socket_set_option(m_host->socket, ENET_SOCKOPT_RCVBUF, SOCKET_BUFFER_BYTES);
    enet_socket_set_option(m_host->socket, ENET_SOCKOPT_SNDBUF, SOCKET_BUFFER_BYTES);
    m_host->intercept = &EnetListener::Intercept;
    enet_socket_get_address(m_host->socket, &m_host->address);
    m_port = m_host->address.port;
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

EnetListener::~EnetListener()
{
    Stop();
    if (m_host) {
        m_host->peerCount = m_peerSlots;
        enet_host_destroy(m_host);
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void EnetListener::Start()
{
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
        Run();
    });
}

void EnetListener::Stop()
{
    // Returns at once when Start never ran or an earlier Stop has joined, so the destructor can
    // call it regardless.
    if (!m_thread.joinable()) {
        return;
    }
    m_stopping = true;
    std::uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
}

void EnetListener::Deliver(std::vector<Outgoing>& batch)
{
    {
        std::lock_guard lock(m_outgoingMutex);
        if (m_outgoing.empty()) {
            // The caller gets the storage of a round that was sent.
            m_outgoing.swap(batch);
        } else {
            m_outgoing.insert(m_outgoing.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            batch.clear();
        }
    }
    if (m_sleeping.exchange(false)) {
        std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

void EnetListener::Run()
{
    s_servicing = this;
    auto nextQuietCheck = std::chrono::steady_clock::now();
    while (!m_stopping) {
        NoteStall();
        SendOutgoing();
        ServiceHost();
        // Not while datagrams wait unread: a listener that fell behind would take its
        // own backlog for its peers' silence.
        if (std::chrono::steady_clock::now() >= nextQuietCheck && !HasUnread()) {
            FindQuietPeers();
            nextQuietCheck = std::chrono::steady_clock::now() + QUIET_CHECK_INTERVAL;
        }
        Wait();
    }
    SendOutgoing();
    m_holding = false;
    m_held.ReturnAll();
    SayGoodbye();
}

void EnetListener::Wait()
{
    // Deliver wakes the thread only while it says it sleeps, so that a busy listener is
    // not woken once for every batch the lobby hands over.
    m_sleeping = true;
    bool delivered = false;
    {
        std::lock_guard lock(m_outgoingMutex);
        delivered = !m_outgoing.empty();
    }
    pollfd fds[2] = {{m_host->socket, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (!delivered) {
        // Held acknowledgements go back on time even when nothing else happens.
        auto timeout = std::chrono::nanoseconds(std::chrono::milliseconds(SERVICE_INTERVAL_MS));
        if (auto due = m_held.Due()) {
            timeout = std::clamp<std::chrono::nanoseconds>(*due - std::chrono::steady_clock::now(), {}, timeout);
        }
        timespec wait{0, static_cast<long>(timeout.count())};
        ::ppoll(fds, 2, &wait, nullptr);
    }
    m_sleeping = false;
    if (fds[1].revents) {
        std::uint64_t count = 0;
        (void)!::read(m_wakeFd, &count, sizeof count);
    }
}

void EnetListener::SendOutgoing()
{
    {
        std::lock_guard lock(m_outgoingMutex);
        m_sending.swap(m_outgoing);
    }
    // The copies leave first, in datagrams of their own, so that one loss does not take
    // a message and its copy together.
    AddCopies(m_sending);
    SendCopies();
    for (const Outgoing& item : m_sending) {
        auto peer = m_peers.find(item.connection);
        if (peer == m_peers.end() || item.copy) {
            continue;
        }
        if (item.incomingLimit) {
            m_peerStates[peer->second->incomingPeerID].incomingLimit = item.incomingLimit;
        } else if (item.message) {
            Send(*peer->second, item.message);
        } else {
            enet_peer_disconnect_later(peer->second, 0);
        }
    }
    m_sending.clear();
    if (m_sending.capacity() > KEPT_SENDS) {
        std::vector<Outgoing>().swap(m_sending);
    }
}

void EnetListener::AddCopies(const std::vector<Outgoing>& outgoing)
{
    if (std::ranges::none_of(outgoing, &Outgoing::copy)) {
        return;
    }
    // Behind, every round trip holds the listener's own delay as well, which copies only
    // add to: then a peer gets them when its link is really slow, judged by how much
    // slower than the quickest peer it is.
    enet_uint32 least = Behind() ? LowestRoundTrip() + BEHIND_COPY_ROUND_TRIP_MS : COPY_ROUND_TRIP_MS;
    auto now = std::chrono::steady_clock::now();
    for (const Outgoing& item : outgoing) {
        auto peer = m_peers.find(item.connection);
        // A quiet peer is not listening: its copies would only fill its buffers.
        if (item.copy && item.message && peer != m_peers.end()
            && peer->second->roundTripTime >= least && !m_quiet.contains(item.connection)) {
            m_copies.Add(peer->second, *item.message, now);
        }
    }
}

bool EnetListener::Behind()
{
    auto now = std::chrono::steady_clock::now();
    if (now >= m_nextBacklogCheck) {
        m_behind = IsBehind();
        m_lowestRoundTrip.reset();
        m_nextBacklogCheck = now + BACKLOG_CHECK_INTERVAL;
    }
    return m_behind;
}

enet_uint32 EnetListener::LowestRoundTrip()
{
    if (!m_lowestRoundTrip) {
        enet_uint32 lowest = 0;
        for (bool first = true; const auto& [connection, peer] : m_peers) {
            if (peer->state == ENET_PEER_STATE_CONNECTED && (first || peer->roundTripTime < lowest)) {
                lowest = peer->roundTripTime;
                first = false;
            }
        }
        m_lowestRoundTrip = lowest;
    }
    return *m_lowestRoundTrip;
}

void EnetListener::Send(ENetPeer& peer, const SharedBytes& message)
{
    PeerState& state = m_peerStates[peer.incomingPeerID];
    std::size_t size = message->size() + PACKET_OVERHEAD;
    state.largestQueued = std::max(state.largestQueued, message->size());
    if (state.queued + size > state.largestQueued + m_limits.queuedSlack) {
        return CutOff(peer, false, std::to_string(state.queued) + " bytes unacknowledged, it is not reading");
    }
    ENetPacket* packet = enet_packet_create(message->data(), message->size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) {
        return;
    }
    state.queued += size;
    packet->userData = reinterpret_cast<void*>(std::uintptr_t(peer.incomingPeerID));
    packet->freeCallback = &EnetListener::PacketSent;
    if (enet_peer_send(&peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
    }
}

void ENET_CALLBACK EnetListener::PacketSent(ENetPacket* packet)
{
    // Packets also go when the host is destroyed, off the network thread: nothing to count then.
    if (!s_servicing) {
        return;
    }
    PeerState& state = s_servicing->m_peerStates[reinterpret_cast<std::uintptr_t>(packet->userData)];
    state.queued -= std::min(state.queued, packet->dataLength + PACKET_OVERHEAD);
    if (state.queued == 0) {
        state.largestQueued = 0;
    }
}

void EnetListener::CutOff(ENetPeer& peer, bool oversized, const std::string& reason)
{
    m_gate.Log("connection " + std::to_string(ConnectionOf(peer)) + " (" + OriginOf(peer) + ") cut off: " + reason);
    if (oversized) {
        NetEvent event;
        event.kind = NetEvent::Kind::Oversized;
        event.connection = ConnectionOf(peer);
        m_gathered.Add(std::move(event));
    }
    // No disconnect event comes for a peer disconnected now.
    Closed(peer);
    enet_peer_disconnect_now(&peer, 0);
}

void EnetListener::CutOffOversized()
{
    for (ENetPeer* peer : std::exchange(m_oversized, {})) {
        if (peer->data) {
            CutOff(*peer, true, "a message over " + std::to_string(m_peerStates[peer->incomingPeerID].incomingLimit)
                + " bytes");
        }
    }
}

void EnetListener::SendCopies()
{
    if (!m_copies.IsEmpty() && m_copies.SendDue(std::chrono::steady_clock::now())) {
        enet_host_flush(m_host);
    }
}

void EnetListener::ServiceHost()
{
    for (int round = 0; round < ROUNDS_WHILE_FULL && ServiceRound(); ++round) {
    }
}

bool EnetListener::ServiceRound()
{
    // One service round sends and receives for every peer; the events it gathered are
    // then taken one by one without another round each.
    ENetEvent event;
    m_serviceStart = std::chrono::steady_clock::now();
    m_held.Return(m_serviceStart);
    m_datagramPeer = nullptr;
    enet_uint32 received = m_host->totalReceivedPackets;
    int result = Kestrel::EnetTuning::Service(m_host, &event, 0);
    m_roundTime = std::chrono::steady_clock::now();
    bool full = m_host->totalReceivedPackets - received >= DATAGRAMS_PER_ROUND;
    while (result > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            Opened(*event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            Received(*event.peer, *event.packet);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            Closed(*event.peer);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
        result = enet_host_check_events(m_host, &event);
    }
    CutOffOversized();
    FitPeerWalk();
    HandOverGathered();
    return full;
}

void EnetListener::HandOverGathered()
{
    if (!m_gathered.IsEmpty()) {
        m_events.Push(std::exchange(m_gathered, m_events.Spare()));
    }
}

// ENet walks all of its host's peers up to peerCount several times a round, in use or
// not, and takes a new connection's slot from the same range: the range is kept at the
// slots in use and room for every connection one round can bring.
void EnetListener::FitPeerWalk()
{
    if (!m_fitPeerWalk) {
        return;
    }
    // A new connection takes the lowest free slot, so the slots in use grow from the top
    // of those in use by one for each new connection, and shrink from it.
    auto inUse = [this](std::size_t slot) { return m_host->peers[slot].state != ENET_PEER_STATE_DISCONNECTED; };
    while (m_slotsInUse < m_peerSlots && inUse(m_slotsInUse)) {
        ++m_slotsInUse;
    }
    while (m_slotsInUse > 0 && !inUse(m_slotsInUse - 1)) {
        --m_slotsInUse;
    }
    m_host->peerCount = std::min(m_peerSlots, m_slotsInUse + CONNECTIONS_PER_ROUND);
}

void EnetListener::Opened(ENetPeer& peer, enet_uint32 connectData)
{
    std::string address = AddressOf(peer);
    if (!m_gate.Admit(address, OriginOf(peer))) {
        enet_peer_disconnect(&peer, 0);
        return;
    }
    PeerState& state = m_peerStates[peer.incomingPeerID];
    state = {};
    state.address = std::move(address);
    state.incomingLimit = m_limits.incomingMessage;
    ConnectionId connection = ++m_connectionNumbers;
    peer.data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(connection));
    Kestrel::EnetTuning::TuneForRealTime(&peer);
    enet_peer_timeout(&peer, ENET_PEER_TIMEOUT_LIMIT, PEER_TIMEOUT_MS, PEER_TIMEOUT_MS);
    m_peers[connection] = &peer;
    NetEvent event;
    event.kind = NetEvent::Kind::Opened;
    event.transport = this;
    event.connection = connection;
    event.origin = OriginOf(peer);
    event.keyAccepted = connectData == static_cast<enet_uint32>(Kestrel::ID::APIKey);
    m_gathered.Add(std::move(event));
}

void EnetListener::Received(ENetPeer& peer, ENetPacket& packet)
{
    if (!peer.data) {
        return;
    }
    m_gathered.AddMessage(ConnectionOf(peer), {packet.data, packet.dataLength}, m_roundTime);
}

void EnetListener::NoteStall()
{
    enet_uint32 now = enet_time_get();
    if (ENET_TIME_DIFFERENCE(now, m_lastRound) > STALL_MS) {
        m_stallEnded = now;
    }
    m_lastRound = now;
}

bool EnetListener::IsBehind() const
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memory;
    return ::getsockopt(m_host->socket, SOL_SOCKET, SO_MEMINFO, memory, &length) == 0
        && length > SK_MEMINFO_RMEM_ALLOC * sizeof memory[0] && memory[SK_MEMINFO_RMEM_ALLOC] > BEHIND_BYTES;
}

bool EnetListener::HasUnread() const
{
    pollfd socket{m_host->socket, POLLIN, 0};
    return ::poll(&socket, 1, 0) > 0;
}

void EnetListener::FindQuietPeers()
{
    enet_uint32 now = enet_time_get();
    for (const auto& [connection, peer] : m_peers) {
        // Silence counts from the end of the listener's own last stall at the earliest.
        enet_uint32 heard = ENET_TIME_GREATER(peer->lastReceiveTime, m_stallEnded) ? peer->lastReceiveTime : m_stallEnded;
        bool quiet = peer->state == ENET_PEER_STATE_CONNECTED && ENET_TIME_DIFFERENCE(now, heard) > QUIET_AFTER_MS;
        if (!quiet) {
            m_quiet.erase(connection);
        } else if (m_quiet.insert(connection).second) {
            NetEvent event;
            event.kind = NetEvent::Kind::Quiet;
            event.connection = connection;
            m_gathered.Add(std::move(event));
        }
    }
    HandOverGathered();
}

void EnetListener::Closed(ENetPeer& peer)
{
    if (!peer.data) {
        return;
    }
    NetEvent event;
    event.kind = NetEvent::Kind::Closed;
    event.connection = ConnectionOf(peer);
    m_peers.erase(event.connection);
    m_gate.Release(m_peerStates[peer.incomingPeerID].address);
    m_quiet.erase(event.connection);
    m_copies.Forget(&peer);
    peer.data = nullptr;
    m_gathered.Add(std::move(event));
}

void EnetListener::SayGoodbye()
{
    // Several service rounds from here on, each of which may bring new connections.
    m_fitPeerWalk = false;
    m_host->peerCount = m_peerSlots;
    for (const auto& [connection, peer] : m_peers) {
        // A peer the lobby closed already goes once its last messages are through.
        if (peer->state != ENET_PEER_STATE_DISCONNECT_LATER) {
            enet_peer_disconnect(peer, 0);
        }
    }
    auto deadline = std::chrono::steady_clock::now() + GOODBYE_TIME;
    ENetEvent event;
    while (!m_peers.empty() && std::chrono::steady_clock::now() < deadline) {
        if (Kestrel::EnetTuning::Service(m_host, &event, SERVICE_INTERVAL_MS) > 0) {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                Closed(*event.peer);
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
    }
    for (const auto& [connection, peer] : m_peers) {
        enet_peer_reset(peer);
    }
    m_peers.clear();
}

int ENET_CALLBACK EnetListener::Intercept(ENetHost* host, ENetEvent*)
{
    EnetListener* self = s_servicing;
    if (!self) {
        return 0;
    }
    self->HoldAcknowledgements();
    if (self->AnswerProbe(*host)) {
        return 1;
    }
    auto datagram = EnetDatagram::Read({host->receivedData, host->receivedDataLength});
    if (!datagram || datagram->peerId >= host->peerCount) {
        return 0;
    }
    if (self->RefuseOversized(*host, *datagram)) {
        return 1;
    }
    self->m_datagramPeer = &host->peers[datagram->peerId];
    return 0;
}

// A datagram's acknowledgements leave in ENet's next send, which in a round of many
// datagrams comes before the lobby has relayed anything: without this, every relayed
// message would cost a datagram for its relay and another for its acknowledgement.
void EnetListener::HoldAcknowledgements()
{
    if (m_holding && m_datagramPeer) {
        m_held.Take(*m_datagramPeer, m_serviceStart);
    }
    m_datagramPeer = nullptr;
}

bool EnetListener::RefuseOversized(ENetHost& host, const EnetDatagram& datagram)
{
    // Only a datagram that ENet would take as the peer's own.
    ENetPeer& peer = host.peers[datagram.peerId];
    bool fromPeer = peer.address.host == host.receivedAddress.host && peer.address.port == host.receivedAddress.port
        && (peer.outgoingPeerID >= ENET_PROTOCOL_MAXIMUM_PEER_ID || datagram.sessionId == peer.incomingSessionID);
    std::size_t limit = m_peerStates[datagram.peerId].incomingLimit;
    if (!peer.data || !fromPeer || datagram.largestPacket <= limit || FreshPacketsFit(host, peer, limit)) {
        return false;
    }
    if (std::find(m_oversized.begin(), m_oversized.end(), &peer) == m_oversized.end()) {
        m_oversized.push_back(&peer);
    }
    return true;
}

// Over a lossy link a peer resends pieces of a large packet whose acknowledgements were
// lost, after the packet itself was taken in and its limit lowered again: ENet drops
// those unread, so they break no limit.
bool EnetListener::FreshPacketsFit(const ENetHost& host, const ENetPeer& peer, std::size_t limit)
{
    std::array<std::uint16_t, CHANNEL_COUNT> delivered{};
    std::size_t channels = std::min(peer.channelCount, delivered.size());
    for (std::size_t channel = 0; channel < channels; ++channel) {
        delivered[channel] = peer.channels[channel].incomingReliableSequenceNumber;
    }
    auto fresh = EnetDatagram::Read({host.receivedData, host.receivedDataLength}, std::span(delivered).first(channels));
    return fresh && fresh->largestPacket <= limit;
}

bool EnetListener::AnswerProbe(ENetHost& host)
{
    if (!Kestrel::PingProbe::IsProbe({host.receivedData, host.receivedDataLength})) {
        return false;
    }
    if (m_probes.ShouldAnswer(host.receivedAddress.host, std::chrono::steady_clock::now())) {
        // The datagram goes back as it came: never more bytes than were received.
        ENetBuffer buffer;
        buffer.data = host.receivedData;
        buffer.dataLength = host.receivedDataLength;
        enet_socket_send(host.socket, &host.receivedAddress, &buffer, 1);
    }
    // A probe is kept from ENet even when m_probes declines to answer it.
    return true;
}

} // namespace KestrelServer
