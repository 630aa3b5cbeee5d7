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
#include <mutex>
#include <unordered_map>
#include <vector>

namespace KestrelServer {

// The server: both listeners, the lobby, and the loop that keeps its time. The lobby
// takes one call at a time, under one lock: a listener's thread hands what it gathered
// to the lobby itself, through the event queue, and the lobby's messages go back to the
// listeners in batches. The thread that calls Run only ticks the lobby's timeouts.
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

    void Handle(EventBatch& batch);
    void Handle(const EventBatch& batch, NetEvent& event);
    void Tick(std::chrono::steady_clock::time_point& nextCounters);
    void Close();
    void Flush();
    void LogCounters();

    ServerSettings m_settings;
    ServerLog& m_log;
    SystemClock m_clock;
    EventQueue m_events;
    std::atomic<ConnectionId> m_connectionNumbers{0};
    ConnectionGate m_gate;
    // Held for every call of the lobby, and for what the lobby alone touches below.
    std::mutex m_lobbyMutex;
    Lobby m_lobby;
    // Once the lobby closed every connection, what still comes in is left alone.
    bool m_closed = false;
    // At least one; all on one port.
    std::vector<std::unique_ptr<EnetListener>> m_enet;
    WebSocketListener m_webSocket;
    // The transport of each open connection, and what waits to go to each transport.
    std::unordered_map<ConnectionId, Transport*> m_routes;
    std::unordered_map<Transport*, std::vector<Transport::Outgoing>> m_pending;
};

} // namespace KestrelServer
