/*
 * Runs one server connection at a time, split between the transport's thread and the main thread.
 * The transport's callbacks queue events and messages, and Update takes them out on the main
 * thread, changes the state and calls the handlers. Each Connect raises m_transportGeneration, and
 * whatever is queued carries the number of its transport, so leftovers of a replaced connection
 * are recognised and dropped. Heartbeat replies are the exception to the queueing: they are timed
 * on arrival, and their results cross over in atomics.
 */
#include "net/ServerManager.h"

#include "engine/OakUtils.h"
#include "engine/Ping.h"
#include "engine/Time.h"
#include "net/ClockTicks.h"
#include "net/CommsReliableUdp.h"
#include "net/CommsWebsocket.h"
#include "net/HostAndPort.h"
#include "net/ID.h"
#include "net/messages/ConfirmedConnection.h"
#include "net/messages/HeartBeat.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"

#include <array>
#include <limits>
#include <optional>

using Kestrel::ClockTicks;
using Kestrel::ID;
using Kestrel::ServerState;
using Kestrel::ServerType;

namespace {

// Does nothing while there is no event manager.
void Raise(EventIndex event)
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(event, 0);
    }
}

} // namespace

void ServerManager::Connect(const std::string& url, ServerType type)
{
    // The old transport goes before the generation rises, so the close it reports carries the old
    // number and is not taken for a failure of the new connection.
    CloseTransport();
    m_url = url;
    m_type = type;
    std::uint64_t generation = ++m_transportGeneration;
    // Nothing of an earlier connection counts for this one.
    m_bestPing = std::numeric_limits<float>::max();
    m_queueOverflowed = false;
    std::unique_ptr<Kestrel::CommsBase> comm = MakeTransport(url, type);
    if (comm) {
        // The callbacks are attached before Connect is called on the transport, so its first
        // notification finds them in place.
        Attach(*comm, generation);
    }
    {
        std::lock_guard lock(m_commMutex);
        m_comm = std::move(comm);
    }
    m_serverState = ServerState::Connecting;
    if (m_comm) {
        m_comm->Connect();
    } else {
        // Without a transport nobody would report a failure. This event makes the next Update
        // raise CONNECTION_LOST and leave the Connecting state, as for a server that was not
        // reached.
        m_transportEvents.Push({TransportEvent::Kind::Close, generation, {}});
    }
}

void ServerManager::Disconnect()
{
    if (m_serverState != ServerState::Connecting && m_serverState != ServerState::Connected) {
        return;
    }
    // The transport object stays in m_comm until the next Connect or OnDestroy; the state moves on
    // to Disconnected when its close event is handled.
    m_serverState = ServerState::Disconnecting;
    if (m_comm) {
        m_comm->Close();
    }
}

void ServerManager::SetOfflineMode()
{
    // Disconnect acts only in the Connecting and Connected states, so it has to run before the
    // state is overwritten.
    Disconnect();
    m_serverState = ServerState::OfflineMode;
}

void ServerManager::SendMessage(std::uint8_t messageType)
{
    SendMessage(std::span<const std::uint8_t>(&messageType, 1));
}

void ServerManager::SendMessage(std::span<const std::uint8_t> encodedMessage)
{
    std::lock_guard lock(m_commMutex);
    if (m_comm) {
        m_comm->SendMessage(encodedMessage);
    }
}

void ServerManager::SendCopy(std::span<const std::uint8_t> encodedMessage)
{
    std::lock_guard lock(m_commMutex);
    if (m_comm) {
        m_comm->SendCopy(encodedMessage);
    }
}

void ServerManager::Resumed()
{
    // A heartbeat is judged by the clientTimestamp its reply brings back: one sent before this
    // reading is not timed, while the one that the zero countdown triggers is later and counts.
    m_untimedBefore = m_utcNow();
    m_heartbeatCountdown = 0.0f;
}

void ServerManager::AddClientName(std::int32_t clientID, std::string name)
{
    m_clientNameMap[clientID] = std::move(name);
}

std::string ServerManager::GetClientName(std::int32_t clientID) const
{
    auto found = m_clientNameMap.find(clientID);
    return found != m_clientNameMap.end() ? found->second : std::to_string(clientID);
}

std::int64_t ServerManager::ServerToLocalTime(std::int64_t serverTimestamp) const
{
    // The offset was taken in UTC as well, so no time zone enters either side. The
    // timestamp comes from the server: a false one saturates instead of overflowing.
    return ClockTicks::Add(ClockTicks::Add(ClockTicks::UNIX_EPOCH, serverTimestamp), m_serverTimeOffset);
}

void ServerManager::Start()
{
    // The check runs only while no choice is saved, so it does not override one.
    if (!LocalSettings::Instance().HasProperty(LocalSettingType::SettingServerSelection)) {
        StartRoutine(ServerCheck());
    }
}

void ServerManager::Update()
{
    // Events come before heartbeats, so a connection whose open is handled in this frame also
    // sends its first heartbeat in it.
    if (m_comm) {
        m_comm->Poll();
    }
    HandleTransportEvents();
    UpdateHeartbeats();
    DeliverMessages();
}

void ServerManager::OnDestroy()
{
    MonoSingleton<ServerManager>::OnDestroy();
    // ServerCheck uses this object after each wait, so it must not be resumed once the object is
    // being taken down.
    StopAllRoutines();
    CloseTransport();
}

std::unique_ptr<Kestrel::CommsBase> ServerManager::MakeTransport(const std::string& url, ServerType type)
{
    switch (type) {
    case ServerType::Websockets:
        return std::make_unique<Kestrel::CommsWebsocket>(url);
    case ServerType::ReliableUdp:
        if (std::optional<Kestrel::HostAndPort> address = Kestrel::HostAndPort::Parse(url)) {
            return std::make_unique<Kestrel::CommsReliableUdp>(address->host, address->port);
        }
        OakUtils::LogError("Not a reliable-UDP address (host:port): " + url);
        return nullptr;
    }
    OakUtils::LogError("Unknown server type?!");
    return nullptr;
}

void ServerManager::Attach(Kestrel::CommsBase& comm, std::uint64_t generation)
{
    using Kind = TransportEvent::Kind;
    // The generation is captured by value: a callback keeps the number of its own transport even
    // after another Connect.
    comm.OnOpen.Attach([this, generation] { m_transportEvents.Push({Kind::Open, generation, {}}); });
    comm.OnClose.Attach([this, generation] { m_transportEvents.Push({Kind::Close, generation, {}}); });
    comm.OnError.Attach([this, generation](const std::string& text) { m_transportEvents.Push({Kind::Error, generation, text}); });
    // The transport outlives its own notifications.
    comm.OnMessage.Attach([this, generation, &comm](std::vector<std::uint8_t> message) {
        ReceiveMessage(comm, generation, std::move(message));
    });
}

void ServerManager::CloseTransport()
{
    std::unique_ptr<Kestrel::CommsBase> old;
    {
        std::lock_guard lock(m_commMutex);
        // Taking the pointer under the lock lets a send in progress on another thread finish
        // first, and later sends find null. Close runs outside the lock, so senders do not wait
        // for it.
        old = std::move(m_comm);
    }
    if (old) {
        old->Close();
    }
}

Oak::Routine ServerManager::ServerCheck()
{
    // A copy, because SetServerList may replace the list while this routine waits for a frame.
    const std::vector<Kestrel::ServerConfig> servers = m_serverList;
    int bestTime = SERVER_CHECK_LIMIT_MS;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        Oak::Ping ping(servers[i].pingIP);
        float timeLeft = SERVER_CHECK_SECONDS;
        // The servers are pinged one after another, so a list of four takes about two seconds at
        // most.
        while (!ping.IsDone() && timeLeft > 0.0f) {
            co_await Oak::NextFrame{};
            timeLeft -= Oak::Time::DeltaTime();
        }
        // Negative times do not count, and a tie keeps the earlier entry: times of 80, 40 and 40
        // choose index 1.
        if (ping.IsDone() && ping.Time() >= 0 && ping.Time() < bestTime) {
            best = i;
            bestTime = ping.Time();
        }
    }
    // When no server qualifies nothing is saved, so a later Start checks again.
    if (best) {
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, static_cast<std::int32_t>(*best));
    }
}

void ServerManager::HandleTransportEvents()
{
    // Those queued so far, one at a time (taking them all would build a new queue every
    // frame); what a handler causes waits for the next frame.
    for (std::size_t waiting = m_transportEvents.Size(); waiting > 0; --waiting) {
        std::optional<TransportEvent> queued = m_transportEvents.TryPop();
        if (!queued) {
            break;
        }
        const TransportEvent& event = *queued;
        // A handler may have connected anew meanwhile.
        if (event.generation != m_transportGeneration) {
            continue;
        }
        switch (event.kind) {
        case TransportEvent::Kind::Open:
            HandleOpen();
            break;
        case TransportEvent::Kind::Close:
            HandleClose();
            break;
        case TransportEvent::Kind::Error:
            HandleError(event.text);
            break;
        case TransportEvent::Kind::Overflow:
            OakUtils::LogError("The server sent more than can wait to be handled; disconnecting");
            HandleError(event.text);
            Disconnect();
            break;
        }
    }
}

void ServerManager::HandleOpen()
{
    // An open that arrives after Disconnect or SetOfflineMode has nothing to open.
    if (m_serverState != ServerState::Connecting) {
        return;
    }
    // Set before the handlers run, so they already see IsConnected as true.
    m_serverState = ServerState::Connected;
    m_onConnOpened.Invoke();
}

void ServerManager::HandleClose()
{
    Raise(EventIndex::CONNECTION_LOST);
    // Going offline closed the transport; offline it stays.
    if (m_serverState != ServerState::OfflineMode) {
        // Set before m_onConnClosed runs: a handler there may call Connect, and its Connecting
        // state must not be overwritten.
        m_serverState = ServerState::Disconnected;
    }
    m_onConnClosed.Invoke();
}

// An error leaves the state alone; the close event is what ends the connection.
void ServerManager::HandleError(const std::string& text)
{
    Raise(EventIndex::CONNECTION_ERROR);
    m_onConnError.Invoke(text);
}

void ServerManager::UpdateHeartbeats()
{
    if (m_serverState != ServerState::Connected) {
        m_heartbeatsEnabled = false;
        return;
    }
    // First connected frame: the zero countdown sends a heartbeat at once, and the average starts
    // from its opening value instead of an earlier connection's.
    if (!m_heartbeatsEnabled) {
        m_heartbeatsEnabled = true;
        m_heartbeatCountdown = 0.0f;
        m_lastPing = 0.0f;
        m_averagePing = OPENING_AVERAGE_PING;
    }
    m_heartbeatCountdown -= Oak::Time::DeltaTime();
    if (m_heartbeatCountdown > 0.0f) {
        return;
    }
    Kestrel::HeartBeat heartbeat;
    heartbeat.clientTimestamp = m_utcNow();
    heartbeat.clientLatency = AveragePing();
    // The copy times the round trip of the network, not of the reliable stream, which
    // waits behind every message lost before it.
    // Encoded in place: a heartbeat allocates nothing.
    std::array<std::uint8_t, 32> bytes{};
    std::span<const std::uint8_t> encoded(bytes.data(), static_cast<std::size_t>(heartbeat.EncodeInto(bytes, 0)));
    SendCopy(encoded);
    SendMessage(encoded);
    // The countdown restarts in full and does not make up for a late frame, so a long stall is
    // followed by one heartbeat and not a burst.
    m_heartbeatCountdown = HEARTBEAT_SECONDS;
}

// Messages stay queued while no handler is attached. The condition is tested before each message,
// so when a handler detaches the last one, the rest wait.
void ServerManager::DeliverMessages()
{
    // What arrives while the handlers run waits for the next frame.
    for (std::size_t waiting = m_clientMessageQueue.Size(); waiting > 0 && !m_onConnMessage.Empty(); --waiting) {
        std::optional<QueuedMessage> message = m_clientMessageQueue.TryPop();
        if (!message) {
            break;
        }
        // Subtracted before the generation test, since dropped messages were counted too;
        // otherwise the total would stay too high and HasRoomFor would refuse messages too early.
        m_queuedBytes -= message->bytes.size();
        if (message->generation != m_transportGeneration) {
            continue;
        }
        if (!message->bytes.empty()) {
            Deliver(message->bytes);
        }
        // A handler may have connected anew, replacing the transport the array came from.
        if (m_comm && message->generation == m_transportGeneration) {
            m_comm->Recycle(std::move(message->bytes));
        }
    }
}

void ServerManager::Deliver(const std::vector<std::uint8_t>& message)
{
    if (message[0] == ID::ConfirmedConnection) {
        std::optional<Kestrel::ConfirmedConnection> confirmed = Kestrel::ConfirmedConnection::FromBytes(message);
        if (!confirmed) {
            OakUtils::LogWarning("Dropped a ConfirmedConnection message that is cut short");
            return;
        }
        // Stored before the handlers run, so that ClientID is already right when they see this
        // message.
        m_clientID = confirmed->clientID;
        m_clientKey = confirmed->key;
    }
    // A handler's exception ends here, so the remaining messages are still delivered and this
    // one's array can still be recycled.
    try {
        m_onConnMessage.Invoke(message[0], message);
    } catch (const std::exception& error) {
        OakUtils::LogError("Handling message " + std::to_string(message[0]) + " failed: " + error.what());
    }
}

void ServerManager::ReceiveMessage(Kestrel::CommsBase& comm, std::uint64_t generation, std::vector<std::uint8_t> message)
{
    if (!Takes(generation, message)) {
        comm.Recycle(std::move(message));
        return;
    }
    // Counted before the push: if the main thread could take the message out first, its
    // subtraction would wrap the unsigned total to a huge number and the queue would seem full.
    m_queuedBytes += message.size();
    m_clientMessageQueue.Push({generation, std::move(message)});
}

bool ServerManager::Takes(std::uint64_t generation, const std::vector<std::uint8_t>& message)
{
    if (message.empty() || generation != m_transportGeneration) {
        return false;
    }
    if (!HasRoomFor(message)) {
        // exchange returns the previous value, so only the first refused message after a Connect
        // queues the event, however many follow.
        if (!m_queueOverflowed.exchange(true)) {
            m_transportEvents.Push({TransportEvent::Kind::Overflow, generation, "Too many messages from the server"});
        }
        return false;
    }
    if (message[0] == ID::HeartBeatReply) {
        // Timed here, before the queue's delay can enter the round trip.
        std::optional<Kestrel::HeartBeatReply> reply = Kestrel::HeartBeatReply::FromBytes(message);
        if (reply && IsCopyOfTimedReply(*reply)) {
            return false;
        }
        // A reply from before Resumed is still queued for the handlers, as is one that cannot be
        // decoded; they are just not timed.
        if (reply && reply->clientTimestamp >= m_untimedBefore) {
            TimeHeartbeatReply(*reply);
        }
    }
    return true;
}

bool ServerManager::HasRoomFor(const std::vector<std::uint8_t>& message) const
{
    // With 9,999 messages waiting one more fits, with 10,000 none does; the byte total may reach
    // its limit exactly.
    return m_clientMessageQueue.Size() < MAX_QUEUED_MESSAGES && m_queuedBytes + message.size() <= MAX_QUEUED_BYTES;
}

bool ServerManager::IsCopyOfTimedReply(const Kestrel::HeartBeatReply& reply) const
{
    // m_lastTimed starts with the smallest possible clientTimestamp, so the first real reply does
    // not pass for a copy.
    return reply.clientTimestamp == m_lastTimed.clientTimestamp && reply.serverTimestamp == m_lastTimed.serverTimestamp;
}

void ServerManager::TimeHeartbeatReply(const Kestrel::HeartBeatReply& reply)
{
    // Remembered before the checks, so the second copy of a rejected reply is dropped in Takes
    // without another warning.
    m_lastTimed = reply;
    std::int64_t now = m_utcNow();
    std::int64_t roundTrip = ClockTicks::Subtract(now, reply.clientTimestamp);
    // The upper bound keeps UNIX_EPOCH + serverTimestamp, computed below for the offset, within
    // MAX_TICKS.
    bool fromAServer = reply.serverTimestamp >= 0 && reply.serverTimestamp <= ClockTicks::MAX_TICKS - ClockTicks::UNIX_EPOCH;
    if (roundTrip < 0 || roundTrip > MAX_ROUND_TRIP_TICKS || !fromAServer) {
        OakUtils::LogWarning("Dropped a heartbeat reply with impossible timestamps");
        return;
    }
    float lastPing = static_cast<float>(roundTrip) / static_cast<float>(ClockTicks::PER_MILLISECOND);
    m_lastPing = lastPing;
    float average = m_averagePing;
    // Each reply weighs as much as all earlier ones together: from the opening 80, two replies of
    // 40 ms give 60, then 50. The -1 stands until a first connected frame sets the opening value.
    m_averagePing = average == -1.0f ? lastPing : (average + lastPing) / 2.0f;
    m_lastServerUpdate = now;
    // The server's stamp is assumed to be half a round trip old, which is wrong by at most that
    // half, so only a new fastest reply sets the offset. With a round trip of 40 ms, a client
    // clock at 1000 ms and a server stamp of 700 ms, the offset is 1000 - (700 + 20) = 280 ms.
    // Connect resets m_bestPing, so each connection measures anew.
    if (lastPing < m_bestPing) {
        m_bestPing = lastPing;
        auto halfRoundTrip = static_cast<std::int64_t>(lastPing * 0.5f * static_cast<float>(ClockTicks::PER_MILLISECOND));
        m_serverTimeOffset = now - (ClockTicks::UNIX_EPOCH + reply.serverTimestamp + halfRoundTrip);
    }
}
