#pragma once

#include "net/EnetCopies.h"
#include "server/ConnectionGate.h"
#include "server/EnetDatagram.h"
#include "server/EventQueue.h"
#include "server/HeldAcknowledgements.h"
#include "server/ProbeResponder.h"
#include "server/Transport.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KestrelServer {

// The reliable-UDP listener: an ENet host serviced on a thread of its own. Connections
// and messages go to the event queue, and so to the lobby; the lobby's messages come
// back through Deliver. Several listeners may share one port (SO_REUSEPORT), each with
// its own host and thread: the system hands each client's datagrams always to the same
// one. The connect data of a client's enet_host_connect must be ID::APIKey (as a 32-bit
// value); a peer with other connect data is told ConnectionDeniedKey. It also answers
// the clients' ping probes on the same port, before ENet sees them.
class EnetListener : public Transport {
public:
    // Channel 0 is reliable and ordered and carries everything the server sends;
    // messages that arrive on channel 1 (sequenced) are taken as well.
    static constexpr std::size_t CHANNEL_COUNT = 2;
    // ENet peers at most: a probe could pass for an acknowledgement from a peer with a
    // higher number (2896 upwards), so the host never has one.
    static constexpr std::size_t MAX_PEERS = 2800;

    struct Limits {
        std::size_t peers = 0;
        // The largest message it sends or takes from a connection allowed the most.
        std::size_t maxMessage = 0;
        // What a connection may send until the lobby allows it more.
        std::size_t incomingMessage = 0;
        // What may wait for a connection beyond its largest waiting message; a peer that
        // leaves more than that unacknowledged is not reading, and is disconnected.
        std::size_t queuedSlack = 0;
    };

    // Binds the port (0 for any free one), shared with other listeners of this process;
    // throws std::runtime_error when it cannot. `name` names its thread. Every listener
    // of the server admits connections through the one gate.
    EnetListener(const std::string& bindAddress, std::uint16_t port, Limits limits, ConnectionGate& gate,
        EventQueue& events, std::atomic<ConnectionId>& connectionNumbers, std::string name = "kestrel-enet");
    // The port to share (a free one for 0), when no other socket holds it: listeners
    // that share a port would also share it with another process of this user that
    // does, so a port in use is an error here. Throws std::runtime_error.
    static std::uint16_t FreePort(const std::string& bindAddress, std::uint16_t port);

    EnetListener(const EnetListener&) = delete;
    EnetListener& operator=(const EnetListener&) = delete;
    ~EnetListener() override;

    std::uint16_t Port() const { return m_port; }
    void Start();
    // Disconnects every peer, gives the goodbyes a moment to go out and ends the thread.
    void Stop();

    void Deliver(std::vector<Outgoing>& batch) override;

private:
    void Run();
    void Wait();
    void SendOutgoing();
    void AddCopies(const std::vector<Outgoing>& outgoing);
    void SendCopies();
    // Service rounds until one takes fewer datagrams than ENet takes at most, up to a few.
    void ServiceHost();
    // One round; true when it took as many datagrams as ENet takes in one.
    bool ServiceRound();
    // Gives the lobby what the listener gathered, and takes an empty batch for more.
    void HandOverGathered();
    void FitPeerWalk();
    void Opened(ENetPeer& peer, enet_uint32 connectData);
    void Received(ENetPeer& peer, ENetPacket& packet);
    void Closed(ENetPeer& peer);
    // Notes when a round comes long after the one before it.
    void NoteStall();
    // Whether datagrams wait in the socket that no round has taken yet.
    bool HasUnread() const;
    // Whether so many wait that the listener is not keeping up.
    bool IsBehind() const;
    // IsBehind, looked at every few milliseconds.
    bool Behind();
    // The round trip of the quickest connected peer, looked at again with Behind.
    enet_uint32 LowestRoundTrip();
    // Reports each peer that has gone quiet, once until it is heard again.
    void FindQuietPeers();
    void SayGoodbye();
    void Send(ENetPeer& peer, const SharedBytes& message);
    // Ends a connection that broke a limit, now, and tells the lobby.
    void CutOff(ENetPeer& peer, bool oversized, const std::string& reason);
    void CutOffOversized();
    // ENet's hook for every datagram it receives; answers a probe and keeps it from
    // ENet, and keeps from it the fragments of a packet larger than its peer may send.
    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* event);
    bool AnswerProbe(ENetHost& host);
    bool RefuseOversized(ENetHost& host, const EnetDatagram& datagram);
    // Takes the acknowledgements ENet queued for the datagram before this one, to send
    // with what the lobby sends their peer next.
    void HoldAcknowledgements();
    // Whether the datagram's packets that ENet would still take in fit in `limit`.
    static bool FreshPacketsFit(const ENetHost& host, const ENetPeer& peer, std::size_t limit);
    // ENet's hook for a packet it is done with: what waits for its peer is less.
    static void ENET_CALLBACK PacketSent(ENetPacket* packet);

    // What the listener keeps for each of the host's peers, by the peer's number.
    struct PeerState {
        std::string address;
        std::size_t incomingLimit = 0;
        std::size_t queued = 0;
        std::size_t largestQueued = 0;
    };

    EventQueue& m_events;
    std::atomic<ConnectionId>& m_connectionNumbers;
    Limits m_limits;
    ConnectionGate& m_gate;
    std::string m_name;
    ENetHost* m_host = nullptr;
    std::uint16_t m_port = 0;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    // The network thread waits, or is about to, for its socket or a wake-up.
    std::atomic<bool> m_sleeping{false};
    std::mutex m_outgoingMutex;
    std::vector<Outgoing> m_outgoing;
    // Network thread only.
    // What a round sends, kept empty between rounds for its storage.
    std::vector<Outgoing> m_sending;
    std::unordered_map<ConnectionId, ENetPeer*> m_peers;
    std::vector<PeerState> m_peerStates;
    std::vector<ENetPeer*> m_oversized;
    EventBatch m_gathered;
    std::unordered_set<ConnectionId> m_quiet;
    // ENet times of the last round and of the end of the last stall.
    enet_uint32 m_lastRound = 0;
    enet_uint32 m_stallEnded = 0;
    Kestrel::EnetCopies m_copies;
    bool m_behind = false;
    std::chrono::steady_clock::time_point m_nextBacklogCheck;
    std::optional<enet_uint32> m_lowestRoundTrip;
    // When the present round took its datagrams from the socket.
    std::chrono::steady_clock::time_point m_roundTime;
    // When the present round began, before it took anything from the socket.
    std::chrono::steady_clock::time_point m_serviceStart;
    ProbeResponder m_probes;
    // Off with an ENet of another release, and while saying goodbye.
    bool m_holding = HeldAcknowledgements::Supported();
    HeldAcknowledgements m_held;
    // The host's peers, of which ENet is shown the slots in use and a round's connections.
    std::size_t m_peerSlots = 0;
    std::size_t m_slotsInUse = 0;
    bool m_fitPeerWalk = HeldAcknowledgements::Supported();
    // The peer of the datagram ENet is handling in the present round.
    ENetPeer* m_datagramPeer = nullptr;
    std::thread m_thread;

    // The listener whose host is being serviced on this thread, for the intercept hook.
    static thread_local EnetListener* s_servicing;
};

} // namespace KestrelServer
