#pragma once

#include "server/ConnectionGate.h"
#include "server/EventQueue.h"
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
// are ignored. Connections and messages go to the event queue, and so to the lobby; the
// lobby's messages come back through Deliver.
class WebSocketListener : public Transport {
public:
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };

    struct Limits {
        // What a connection may send until the lobby allows it more.
        std::size_t incomingMessage = 0;
        // What may wait for a connection beyond its largest waiting message; a client
        // that leaves more than that unread is not reading, and is dropped.
        std::size_t queuedSlack = 0;
        // The time for the handshakes (TLS and WebSocket), and for a close once the
        // connection's last messages are out.
        std::chrono::milliseconds handshakeTimeout{0};
    };

    // Binds the port (0 for any free one) and loads the certificate; throws a
    // std::runtime_error that says what failed.
    WebSocketListener(const std::string& bindAddress, std::uint16_t port, std::optional<Tls> tls, Limits limits,
        ConnectionGate& gate, EventQueue& events, std::atomic<ConnectionId>& connectionNumbers);
    WebSocketListener(const WebSocketListener&) = delete;
    WebSocketListener& operator=(const WebSocketListener&) = delete;
    ~WebSocketListener() override;

    std::uint16_t Port() const { return m_port; }
    void Start();
    // Closes every connection, gives the closes a moment to go out and ends the thread.
    void Stop();

    void Deliver(std::vector<Outgoing>& batch) override;

    // For the sessions, on the listener's thread.
    const Limits& GetLimits() const { return m_limits; }
    void SessionOpened(ConnectionId connection, std::string origin);
    void SessionReceived(ConnectionId connection, std::vector<std::uint8_t> message);
    void SessionOversized(ConnectionId connection);
    void SessionReceivedText(ConnectionId connection);
    void SessionEnded(ConnectionId connection, bool opened);
    void SessionNotReading(ConnectionId connection, const std::string& origin, std::size_t queued);

private:
    void Accept();
    // The system refused a connection (out of file descriptors, say): waits a moment
    // before it tries again, instead of spinning, and says so once.
    void AcceptLater(const boost::system::error_code& error);
    void StartSession(boost::asio::ip::tcp::socket socket);
    void CloseEverything();
    void Push(NetEvent::Kind kind, ConnectionId connection);
    void Push(NetEvent event);

    struct Session {
        std::shared_ptr<WebSocketConnection> connection;
        std::string address;
    };

    EventQueue& m_events;
    std::atomic<ConnectionId>& m_connectionNumbers;
    Limits m_limits;
    ConnectionGate& m_gate;
    boost::asio::io_context m_io;
    std::optional<boost::asio::ssl::context> m_tls;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_stopTimer;
    boost::asio::steady_timer m_acceptTimer;
    std::uint16_t m_port = 0;
    // The listener's thread only.
    std::unordered_map<ConnectionId, Session> m_sessions;
    bool m_acceptFailing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace KestrelServer
