#pragma once

#include "server/NetEvent.h"
#include "server/Transport.h"
#include "server/WebSocketConnection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace KestrelServer {

// The WebSocket listener: Boost.Beast on a thread of its own, plain (ws) or, given a
// certificate and key, over TLS (wss). Every binary frame is one message; text frames
// are ignored. Connections and messages go to the main loop's queue; the lobby's
// messages come back through Deliver.
class WebSocketListener : public Transport {
public:
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };

    // Binds the port (0 for any free one) and loads the certificate; throws a
    // std::runtime_error that says what failed.
    WebSocketListener(const std::string& bindAddress, std::uint16_t port, std::optional<Tls> tls,
        std::size_t maxIncoming, std::size_t maxQueued, EventQueue& events,
        std::atomic<ConnectionId>& connectionNumbers);
    WebSocketListener(const WebSocketListener&) = delete;
    WebSocketListener& operator=(const WebSocketListener&) = delete;
    ~WebSocketListener() override;

    std::uint16_t Port() const { return m_port; }
    void Start();
    // Closes every connection, gives the closes a moment to go out and ends the thread.
    void Stop();

    void Deliver(std::vector<Outgoing> batch) override;

    // For the sessions, on the listener's thread.
    std::size_t MaxIncoming() const { return m_maxIncoming; }
    std::size_t MaxQueued() const { return m_maxQueued; }
    void SessionOpened(ConnectionId connection, std::string origin);
    void SessionReceived(ConnectionId connection, std::vector<std::uint8_t> message);
    void SessionOversized(ConnectionId connection);
    void SessionEnded(ConnectionId connection, bool opened);

private:
    void Accept();
    void StartSession(boost::asio::ip::tcp::socket socket);
    void CloseEverything();
    void Push(NetEvent::Kind kind, ConnectionId connection);

    EventQueue& m_events;
    std::atomic<ConnectionId>& m_connectionNumbers;
    std::size_t m_maxIncoming;
    std::size_t m_maxQueued;
    boost::asio::io_context m_io;
    std::optional<boost::asio::ssl::context> m_tls;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_stopTimer;
    std::uint16_t m_port = 0;
    // The listener's thread only.
    std::unordered_map<ConnectionId, std::shared_ptr<WebSocketConnection>> m_sessions;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace KestrelServer
