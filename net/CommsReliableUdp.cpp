#include "net/CommsReliableUdp.h"

#include "engine/OakUtils.h"
#include "net/EnetMemory.h"
#include "net/EnetTuning.h"
#include "net/ID.h"
#include "net/WireSize.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace Kestrel {

namespace {

// With the socket connected to the server, the system reports a server port that
// refuses datagrams (nothing listens there) instead of ENet waiting for its time-out.
void ConnectSocket(ENetSocket socket, const ENetAddress& address)
{
    sockaddr_in server{};
    server.sin_family = AF_INET;
    // ENet keeps the port in host byte order but the address in network order, so only the port is
    // converted.
    server.sin_port = htons(address.port);
    server.sin_addr.s_addr = address.host;
    ::connect(socket, reinterpret_cast<const sockaddr*>(&server), sizeof server);
}

constexpr int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

} // namespace

CommsReliableUdp::CommsReliableUdp(std::string ip, std::uint16_t port)
    : m_ip(std::move(ip)), m_port(port), m_wakeEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (EnetMemory::Initialize()) {
        m_netClient = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
    }
    if (m_netClient) {
        // ENet's defaults of 32 MiB would let a server make the client hold that much.
        m_netClient->maximumPacketSize = WireSize::MAX_SERVER_MESSAGE;
        m_netClient->maximumWaitingData = WireSize::MAX_SERVER_MESSAGE;
        // Room for what the server sends while this process stands still (a phone
        // asleep): each datagram lost to a full buffer is resent only after a round-trip
        // timeout, too late for the steps it is for. The system caps it (net.core.rmem_max).
        enet_socket_set_option(m_netClient->socket, ENET_SOCKOPT_RCVBUF, RECEIVE_BUFFER_BYTES);
    }
    if (!m_netClient) {
        OakUtils::LogError("Cannot open a reliable-UDP socket");
    }
    m_networkThread = std::thread([this] { NetworkLoop(); });
}

CommsReliableUdp::~CommsReliableUdp()
{
    Close();
    if (m_networkThread.joinable()) {
        m_networkThread.join();
    }
    ::close(m_wakeEvent);
}

void CommsReliableUdp::Connect()
{
    m_connectRequested = true;
    Wake();
}

void CommsReliableUdp::Close()
{
    // The flag comes before the wake, or the thread could wake, see no change and wait again.
    m_stopRequested = true;
    Wake();
    // A handler on the network thread cannot wait for its own thread; the destructor does.
    if (m_networkThread.joinable() && m_networkThread.get_id() != std::this_thread::get_id()) {
        m_networkThread.join();
    }
}

void CommsReliableUdp::SendMessage(std::span<const std::uint8_t> message)
{
    Send(message, RELIABLE_CHANNEL, ENET_PACKET_FLAG_RELIABLE);
}

void CommsReliableUdp::SendUnreliable(std::span<const std::uint8_t> message)
{
    Send(message, SEQUENCED_CHANNEL, 0);
}

void CommsReliableUdp::SendCopy(std::span<const std::uint8_t> message)
{
    std::lock_guard lock(m_hostMutex);
    if (!m_peer || m_peer->state != ENET_PEER_STATE_CONNECTED) {
        return;
    }
    m_copies.Add(m_peer, message, EnetCopies::Clock::now());
    SendCopiesDue();
}

void CommsReliableUdp::SendCopiesDue()
{
    if (!m_copies.IsEmpty() && m_copies.SendDue(EnetCopies::Clock::now())) {
        enet_host_flush(m_netClient);
    }
}

void CommsReliableUdp::NetworkLoop()
{
    while (!m_stopRequested) {
        if (m_connectRequested && !m_connectionStarted) {
            m_connectionStarted = true;
            StartConnection();
        }
        ServiceHost();
        RaisePending();
        WaitForTraffic();
    }
    Shutdown();
    // Shutdown may have queued a close, and no further turn of the loop would raise it.
    RaisePending();
}

void CommsReliableUdp::StartConnection()
{
    ENetAddress address{};
    // The name lookup can block, so it runs before the lock is taken and does not hold up senders.
    if (!m_netClient || enet_address_set_host(&address, m_ip.c_str()) != 0) {
        ReportClose();
        return;
    }
    address.port = m_port;
    std::lock_guard lock(m_hostMutex);
    // The server reads ID::APIKey from the connection's data: ENet's form of a
    // connection key.
    m_peer = enet_host_connect(m_netClient, &address, CHANNEL_COUNT, static_cast<enet_uint32>(ID::APIKey));
    if (!m_peer) {
        ReportClose();
        return;
    }
    ConnectSocket(m_netClient->socket, address);
}

void CommsReliableUdp::ServiceHost()
{
    std::lock_guard lock(m_hostMutex);
    if (!m_netClient) {
        return;
    }
    if (m_peer && m_peer->state == ENET_PEER_STATE_CONNECTED) {
        SendCopiesDue();
    }
    ENetEvent event;
    int result;
    while ((result = EnetTuning::Service(m_netClient, &event, 0)) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            EnetTuning::TuneForRealTime(event.peer);
            m_pending.push_back({Event::Kind::Open, {}});
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            ReportClose();
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            m_refusedSince.reset();
            if (event.packet->dataLength > 0) {
                m_pending.push_back({Event::Kind::Message, m_receiveBuffers.Take({event.packet->data, event.packet->dataLength})});
            }
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    if (result < 0 && m_peer && m_peer->state != ENET_PEER_STATE_DISCONNECTED) {
        Refused();
    }
}

void CommsReliableUdp::Refused()
{
    // While connecting it means that nothing listens on the server's port: said at once.
    auto now = std::chrono::steady_clock::now();
    if (m_peer->state == ENET_PEER_STATE_CONNECTED) {
        if (!m_refusedSince) {
            m_refusedSince = now;
        }
        if (now - *m_refusedSince < REFUSED_GRACE) {
            return;
        }
    }
    enet_peer_reset(m_peer);
    ReportClose();
}

void CommsReliableUdp::WaitForTraffic() const
{
    // poll skips a negative descriptor, so without a host only the wake event or the time-out ends
    // the wait. A wake sent before this call is not lost: the event's count stays above zero until
    // it is read.
    pollfd fds[2] = {{m_netClient ? m_netClient->socket : -1, POLLIN, 0}, {m_wakeEvent, POLLIN, 0}};
    if (::poll(fds, 2, SERVICE_INTERVAL_MS) > 0 && fds[1].revents) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t read = ::read(m_wakeEvent, &count, sizeof count);
    }
}

void CommsReliableUdp::Shutdown()
{
    std::lock_guard lock(m_hostMutex);
    if (m_peer && m_peer->state != ENET_PEER_STATE_DISCONNECTED) {
        enet_peer_disconnect_now(m_peer, 0);
    }
    // Also an attempt asked for but not yet started: it ends here.
    if (m_connectRequested) {
        ReportClose();
    }
    m_copies.Forget(m_peer);
    if (m_netClient) {
        enet_host_destroy(m_netClient);
    }
    m_netClient = nullptr;
    m_peer = nullptr;
}

void CommsReliableUdp::Send(std::span<const std::uint8_t> message, std::uint8_t channel, enet_uint32 flags)
{
    std::lock_guard lock(m_hostMutex);
    if (!m_peer || m_peer->state != ENET_PEER_STATE_CONNECTED) {
        return;
    }
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
    if (!packet) {
        return;
    }
    // On success ENet owns the packet; after a failure it is still the caller's to destroy.
    if (enet_peer_send(m_peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    // Without the flush the packet would wait for the network thread's next turn.
    enet_host_flush(m_netClient);
}

void CommsReliableUdp::ReportClose()
{
    if (!m_closeReported) {
        m_closeReported = true;
        m_pending.push_back({Event::Kind::Close, {}});
    }
}

void CommsReliableUdp::RaisePending()
{
    m_raising.swap(m_pending);
    for (Event& event : m_raising) {
        switch (event.kind) {
        case Event::Kind::Open:
            OnOpen.Invoke();
            break;
        case Event::Kind::Close:
            OnClose.Invoke();
            break;
        case Event::Kind::Message:
            OnMessage.Invoke(std::move(event.data));
            break;
        }
    }
    m_raising.clear();
}

void CommsReliableUdp::Wake() const
{
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wakeEvent, &one, sizeof one);
}

} // namespace Kestrel
