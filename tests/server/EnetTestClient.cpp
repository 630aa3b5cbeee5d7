/*
 * Connects to a server on the local machine and exchanges messages with it from a worker thread.
 * An ENet host must not be used by two threads at once, so after the constructor has set it up
 * only the worker touches it until it is joined. Callers leave their messages and the wish to
 * close under the mutex, and read back a state, a queue of received messages and a few atomic
 * counters. The worker picks up the requests on each pass of its loop, services ENet and publishes
 * what happened.
 */
#include "tests/server/EnetTestClient.h"

#include "net/EnetMemory.h"

namespace KestrelTest {

namespace {

constexpr std::size_t CHANNELS = 2;
constexpr enet_uint32 SERVICE_MS = 2;

} // namespace

EnetTestClient::EnetTestClient(std::uint16_t port, enet_uint32 connectData, enet_uint8 channel) : m_channel(channel)
{
    Kestrel::EnetMemory::Initialize();
    m_host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (!m_host) {
        throw std::runtime_error("cannot create an ENet host");
    }
    m_host->maximumPacketSize = 64 * 1024 * 1024;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    m_peer = enet_host_connect(m_host, &address, CHANNELS, connectData);
    // Started only now because Run uses m_host and m_peer without a lock, so both must be set
    // before it begins.
    m_thread = std::thread([this] { Run(); });
    std::unique_lock lock(m_mutex);
    // The server may close a connection at once: having been connected is what counts.
    if (!m_stateChanged.wait_for(lock, WAIT, [this] { return m_state != State::Connecting; }) || !m_wasConnected) {
        // The worker takes this mutex in its loop and in SayGoodbye, so joining it with the lock
        // held would deadlock. The cleanup is repeated here because the destructor does not run
        // for an object whose constructor throws.
        lock.unlock();
        m_stopping = true;
        m_thread.join();
        enet_host_destroy(m_host);
        throw std::runtime_error("could not connect over ENet");
    }
}

EnetTestClient::~EnetTestClient()
{
    // The order matters: the worker still uses the host to say goodbye, so it must have ended
    // before the host is destroyed.
    m_stopping = true;
    m_thread.join();
    enet_host_destroy(m_host);
}

void EnetTestClient::SendBytes(std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    m_outgoing.push_back(std::move(bytes));
}

std::optional<std::vector<std::uint8_t>> EnetTestClient::ReceiveBytes(std::chrono::milliseconds timeout)
{
    return m_received.WaitPopFor(timeout);
}

bool EnetTestClient::WaitClosed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_stateChanged.wait_for(lock, timeout, [this] { return m_state == State::Closed; });
}

void EnetTestClient::Close()
{
    {
        // Held only for the flag, as WaitClosed locks the same mutex, which is not recursive.
        std::lock_guard lock(m_mutex);
        m_closeRequested = true;
    }
    WaitClosed(WAIT);
}

void EnetTestClient::Run()
{
    bool disconnecting = false;
    while (!m_stopping) {
        // Checked inside the loop, so that a frozen client still notices m_stopping and can be
        // destroyed.
        if (m_frozen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(SERVICE_MS));
            continue;
        }
        SendQueued();
        {
            std::lock_guard lock(m_mutex);
            if (m_closeRequested && !disconnecting && m_state == State::Connected) {
                // Disconnects only after ENet has delivered what is queued, which includes the
                // messages that SendQueued handed over just before. The state stays Connected
                // until the disconnect event arrives, so the local flag keeps this from being
                // asked again.
                enet_peer_disconnect_later(m_peer, 0);
                disconnecting = true;
            }
        }
        ENetEvent event;
        if (enet_host_service(m_host, &event, SERVICE_MS) > 0) {
            Handle(event);
        }
        NoteProgress();
    }
    SayGoodbye();
}

void EnetTestClient::SayGoodbye()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Connected) {
            return;
        }
    }
    // So that the server sees the client go at once rather than after ENet's timeout.
    enet_peer_disconnect(m_peer, 0);
    // Waits at most a second for the server's answer, so a server that is gone cannot hold up the
    // destructor for long.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    ENetEvent event;
    while (std::chrono::steady_clock::now() < deadline) {
        if (enet_host_service(m_host, &event, SERVICE_MS) > 0) {
            Handle(event);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                return;
            }
        }
    }
    // No answer came in time, so the peer is dropped without further notice to the server.
    enet_peer_reset(m_peer);
}

void EnetTestClient::NoteProgress()
{
    // Copied into atomics because the test's thread must not read the host while the worker
    // services it.
    m_datagramsReceived = m_host->totalReceivedPackets;
    m_unacknowledged = enet_list_size(&m_peer->sentReliableCommands) + enet_list_size(&m_peer->outgoingCommands);
}

void EnetTestClient::SendQueued()
{
    // ENet times a packet's resend by the round trip it knows when the packet leaves.
    if (enet_uint32 resendAfter = m_resendAfterMs) {
        m_peer->roundTripTime = resendAfter;
        m_peer->roundTripTimeVariance = 0;
    }
    std::vector<std::vector<std::uint8_t>> outgoing;
    {
        std::lock_guard lock(m_mutex);
        // Swapping empties the queue in one short step, so that SendBytes does not wait while ENet
        // packets are made.
        outgoing.swap(m_outgoing);
    }
    for (const auto& bytes : outgoing) {
        // Without the reliable flag ENet sends a packet unreliably but still in sequence, dropping
        // those that arrive late.
        enet_uint32 flags = m_channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        // ENet owns the packet once the send succeeds; after a failure it is still ours to free.
        if (enet_peer_send(m_peer, m_channel, packet) != 0) {
            enet_packet_destroy(packet);
        }
    }
}

void EnetTestClient::Handle(const ENetEvent& event)
{
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        SetState(State::Connected);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // The bytes are copied out first, since destroying the packet frees them.
        m_received.Push(std::vector<std::uint8_t>(event.packet->data, event.packet->data + event.packet->dataLength));
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        // Closed before the state changes, so that whoever WaitClosed wakes finds the queue closed
        // already.
        m_received.Close();
        SetState(State::Closed);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

void EnetTestClient::SetState(State state)
{
    std::lock_guard lock(m_mutex);
    m_state = state;
    // Stays true after a disconnect. A refused connection goes from Connecting straight to Closed
    // and leaves it false, by which the constructor tells the two apart.
    m_wasConnected = m_wasConnected || state == State::Connected;
    m_stateChanged.notify_all();
}

} // namespace KestrelTest
