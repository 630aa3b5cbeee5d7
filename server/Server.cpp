/*
 * Runs the lobby between the ENet and WebSocket listeners. Batches pushed to m_events reach
 * Handle, which passes each event to the lobby; the lobby answers through this object as its
 * Outbox, and the answers gather in m_pending by transport until Flush delivers them. Run's thread
 * drives the timeouts the same way through Tick. The lobby, m_routes, m_pending and m_closed are
 * shared between threads under m_lobbyMutex; the Outbox methods take no lock themselves and count
 * on the caller up the stack holding it.
 */
#include "server/Server.h"

#include <sstream>
#include <thread>

namespace KestrelServer {

namespace {

std::optional<WebSocketListener::Tls> TlsOf(const ServerSettings& settings)
{
    if (settings.certificateFile.empty()) {
        return std::nullopt;
    }
    return WebSocketListener::Tls{settings.certificateFile, settings.keyFile};
}

// ENet peers beyond the client limit, so that a connection over the limit is closed at
// once (the lobby refuses it) rather than left unanswered.
constexpr std::size_t SPARE_ENET_PEERS = 16;

// A client that leaves this much unread beyond the largest message waiting for it is not
// reading, and is dropped: about a minute of a busy room's input.
constexpr std::size_t QUEUED_SLACK = 1024 * 1024;

EnetListener::Limits EnetLimits(const ServerSettings& settings, const Lobby& lobby)
{
    EnetListener::Limits limits;
    // With the default 1000 clients each host has room for 1016 peers.
    limits.peers = std::size_t(settings.limits.maxClients) + SPARE_ENET_PEERS;
    // One bound has to cover both directions: the largest restore frame a client may send and the
    // largest message the lobby may send out.
    limits.maxMessage = std::max(Lobby::LARGE_TRANSPORT_MESSAGE, lobby.MaxOutgoingMessage());
    limits.incomingMessage = Lobby::SMALL_TRANSPORT_MESSAGE;
    limits.queuedSlack = QUEUED_SLACK;
    return limits;
}

} // namespace

Server::Server(const ServerSettings& settings, ServerLog& log)
    : m_settings(settings)
    , m_log(log)
    , m_gate(std::size_t(settings.limits.maxClients), std::size_t(settings.maxConnectionsPerAddress),
          [&log](const std::string& line) { log.Line(line); })
    , m_lobby(settings.limits, *this, m_clock, [&log](const std::string& line) { log.Line(line); })
    , m_webSocket(settings.bindAddress, settings.webSocketPort, TlsOf(settings),
          {Lobby::SMALL_TRANSPORT_MESSAGE, QUEUED_SLACK, settings.handshakeTimeout}, m_gate, m_events,
          m_connectionNumbers)
{
    // Set before Run starts the listeners, so that no batch arrives without a handler.
    m_events.HandleOnPush([this](EventBatch& batch) { Handle(batch); });
    // The system spreads the clients over the hosts; any one may get most of them.
    EnetListener::Limits limits = EnetLimits(settings, m_lobby);
    // Chosen once, so that every listener is given the same port.
    std::uint16_t port = EnetListener::FreePort(settings.bindAddress, settings.udpPort);
    // A setting of zero or less still gives one listener.
    for (int i = 0; i < std::max(1, settings.udpThreads); ++i) {
        m_enet.push_back(std::make_unique<EnetListener>(settings.bindAddress, port, limits, m_gate, m_events,
            m_connectionNumbers, "kestrel-enet" + std::to_string(i)));
    }
}

Server::~Server()
{
    // After a normal Run these are second calls, and without a Run there was no Start; Stop has to
    // bear both.
    for (auto& enet : m_enet) {
        enet->Stop();
    }
    m_webSocket.Stop();
}

void Server::Run(const std::function<bool()>& stopRequested)
{
    for (auto& enet : m_enet) {
        enet->Start();
    }
    m_webSocket.Start();
    m_log.Plain("kestrel-server: listening on udp " + std::to_string(UdpPort()) + " and ws "
        + std::to_string(WebSocketPort()));
    auto nextCounters = std::chrono::steady_clock::now() + m_settings.countersInterval;
    while (!stopRequested()) {
        std::this_thread::sleep_for(TICK_INTERVAL);
        Tick(nextCounters);
    }
    // Closing comes before the stops, so that the lobby's last messages are handed to listeners
    // that still run.
    Close();
    for (auto& enet : m_enet) {
        enet->Stop();
    }
    m_webSocket.Stop();
    // Taken only after the stops: a listener's batch may be waiting in Handle for this mutex, and
    // holding it while stopping could block both.
    std::lock_guard lock(m_lobbyMutex);
    LogCounters();
}

void Server::Tick(std::chrono::steady_clock::time_point& nextCounters)
{
    std::lock_guard lock(m_lobbyMutex);
    m_lobby.Tick();
    auto now = std::chrono::steady_clock::now();
    if (now >= nextCounters) {
        LogCounters();
        // Counted from now rather than from the time that was due, so a late tick is not followed
        // by a burst of lines.
        nextCounters = now + m_settings.countersInterval;
    }
    Flush();
}

void Server::Close()
{
    std::lock_guard lock(m_lobbyMutex);
    m_log.Line("stopping");
    m_lobby.CloseAll();
    // Set under the lock that Handle reads it under, so no batch handled later can bring a new
    // connection into the closed lobby.
    m_closed = true;
    Flush();
}

void Server::Handle(EventBatch& batch)
{
    std::lock_guard lock(m_lobbyMutex);
    if (m_closed) {
        return;
    }
    for (NetEvent& event : batch.Events()) {
        Handle(batch, event);
    }
    // The lobby's answers leave with the listeners' next rounds.
    Flush();
}

void Server::Handle(const EventBatch& batch, NetEvent& event)
{
    switch (event.kind) {
    case NetEvent::Kind::Opened:
        // The route must stand before Connect, which may answer or close the connection at once;
        // without a route Send would drop that.
        m_routes[event.connection] = event.transport;
        m_lobby.Connect(event.connection, std::move(event.origin), event.keyAccepted);
        break;
    case NetEvent::Kind::Message:
        m_lobby.Receive(event.connection, batch.BytesOf(event), event.arrivedAt);
        break;
    case NetEvent::Kind::Oversized:
        m_lobby.ReceiveOversized(event.connection);
        break;
    case NetEvent::Kind::Text:
        m_lobby.ReceiveUnusable(event.connection, "a text frame");
        break;
    case NetEvent::Kind::Quiet:
        m_lobby.Quiet(event.connection);
        break;
    case NetEvent::Kind::Closed:
        m_lobby.Disconnect(event.connection);
        // Erased after Disconnect, so the route lasts while the lobby lets the client go; whatever
        // is addressed to the connection later is dropped.
        m_routes.erase(event.connection);
        break;
    }
}

void Server::Send(ConnectionId connection, SharedBytes message)
{
    auto route = m_routes.find(connection);
    if (route != m_routes.end()) {
        m_pending[route->second].push_back({connection, std::move(message)});
    }
}

void Server::SendCopy(ConnectionId connection, SharedBytes message)
{
    auto route = m_routes.find(connection);
    if (route != m_routes.end()) {
        m_pending[route->second].push_back({.connection = connection, .message = std::move(message), .copy = true});
    }
}

void Server::Close(ConnectionId connection)
{
    // A null message marks the close. It takes its place in the same queue, behind what was sent
    // before, which keeps the Outbox's promise that those messages go out first.
    Send(connection, nullptr);
}

void Server::LimitIncoming(ConnectionId connection, std::size_t maxBytes)
{
    auto route = m_routes.find(connection);
    if (route != m_routes.end()) {
        // The message is null here as it is for a close, so incomingLimit is what tells the two
        // apart.
        m_pending[route->second].push_back({.connection = connection, .message = nullptr, .incomingLimit = maxBytes});
    }
}

void Server::Flush()
{
    for (auto& [transport, batch] : m_pending) {
        if (!batch.empty()) {
            // Nothing here clears the batch, so Deliver must leave it empty, or the next Flush
            // would hand over the same messages again.
            transport->Deliver(batch);
        }
    }
}

void Server::LogCounters()
{
    Lobby::Counters counters = m_lobby.GetCounters();
    std::ostringstream line;
    line << "counters: clients " << counters.clients << ", rooms " << counters.rooms << ", messages in "
         << counters.messagesIn << ", out " << counters.messagesOut << ", dropped " << counters.dropped << " (bad "
         << counters.bad << ")";
    m_log.Line(line.str());
}

} // namespace KestrelServer
