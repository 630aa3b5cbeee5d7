#pragma once

#include "server/EnetListener.h"
#include "server/Lobby.h"
#include "server/EventQueue.h"
#include "server/ServerLog.h"
#include "server/ServerSettings.h"
#include "server/SystemClock.h"
#include "server/WebSocketListener.h"

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace KestrelServer {

// The server: both listeners, the lobby, and the main loop that joins them. The lobby
// lives on the thread that calls Run; the listeners' threads hand over to it through
// one locked queue, and its messages go back to them in batches.
class Server : private Outbox {
public:
    // How often the lobby's timeouts are looked at.
    static constexpr std::chrono::milliseconds TICK_INTERVAL{100};

    // Binds both listeners; throws std::runtime_error when one cannot be set up.
    Server(const ServerSettings& settings, ServerLog& log);
    ~Server() override;

    std::uint16_t UdpPort() const { return m_enet.front()->Port(); }
    std::uint16_t WebSocketPort() const { return m_webSocket.Port(); }

    // Starts the listeners and serves, asking `stopRequested` a few times a second; once
    // it says yes, closes every connection and returns.
    void Run(const std::function<bool()>& stopRequested);

private:
    void Send(ConnectionId connection, SharedBytes message) override;
    void SendCopy(ConnectionId connection, SharedBytes message) override;
    void Close(ConnectionId connection) override;
    void LimitIncoming(ConnectionId connection, std::size_t maxBytes) override;

    void Handle(EventBatch batch);
    void Handle(const EventBatch& batch, NetEvent& event);
    void Flush();
    void LogCounters();

    ServerSettings m_settings;
    ServerLog& m_log;
    SystemClock m_clock;
    EventQueue m_events;
    std::atomic<ConnectionId> m_connectionNumbers{0};
    ConnectionGate m_gate;
    Lobby m_lobby;
    // At least one; all on one port.
    std::vector<std::unique_ptr<EnetListener>> m_enet;
    WebSocketListener m_webSocket;
    // The transport of each open connection, and what waits to go to each transport.
    std::unordered_map<ConnectionId, Transport*> m_routes;
    std::unordered_map<Transport*, std::vector<Transport::Outgoing>> m_pending;
};

} // namespace KestrelServer
