#include "server/WebSocketListener.h"

#include "server/WebSocketSession.h"

#include <pthread.h>
#include <boost/asio/post.hpp>

#include <stdexcept>

namespace KestrelServer {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr auto GOODBYE_TIME = std::chrono::milliseconds(1000);

asio::ssl::context TlsContext(const WebSocketListener::Tls& tls)
{
    asio::ssl::context context(asio::ssl::context::tls_server);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
        | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    boost::system::error_code error;
    context.use_certificate_chain_file(tls.certificateFile, error);
    if (error) {
        throw std::runtime_error("cannot use the certificate " + tls.certificateFile + ": " + error.message());
    }
    context.use_private_key_file(tls.keyFile, asio::ssl::context::pem, error);
    if (error) {
        throw std::runtime_error("cannot use the key " + tls.keyFile + ": " + error.message());
    }
    return context;
}

tcp::endpoint Endpoint(const std::string& bindAddress, std::uint16_t port)
{
    boost::system::error_code error;
    auto address = asio::ip::make_address_v4(bindAddress, error);
    if (error) {
        throw std::runtime_error("cannot listen on " + bindAddress);
    }
    return {address, port};
}

} // namespace

WebSocketListener::WebSocketListener(const std::string& bindAddress, std::uint16_t port, std::optional<Tls> tls,
    std::size_t maxIncoming, std::size_t maxQueued, EventQueue& events, std::atomic<ConnectionId>& connectionNumbers)
    : m_events(events)
    , m_connectionNumbers(connectionNumbers)
    , m_maxIncoming(maxIncoming)
    , m_maxQueued(maxQueued)
    , m_acceptor(m_io)
    , m_stopTimer(m_io)
{
    if (tls) {
        m_tls.emplace(TlsContext(*tls));
    }
    tcp::endpoint endpoint = Endpoint(bindAddress, port);
    boost::system::error_code error;
    m_acceptor.open(endpoint.protocol(), error);
    if (!error) {
        m_acceptor.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        m_acceptor.bind(endpoint, error);
    }
    if (!error) {
        m_acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        throw std::runtime_error(
            "cannot listen on ws port " + std::to_string(port) + " of " + bindAddress + ": " + error.message());
    }
    m_port = m_acceptor.local_endpoint().port();
}

WebSocketListener::~WebSocketListener()
{
    Stop();
}

void WebSocketListener::Start()
{
    Accept();
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "kestrel-ws");
        m_io.run();
    });
}

void WebSocketListener::Stop()
{
    if (!m_thread.joinable()) {
        return;
    }
    asio::post(m_io, [this] { CloseEverything(); });
    m_thread.join();
    m_sessions.clear();
}

void WebSocketListener::Deliver(std::vector<Outgoing> batch)
{
    asio::post(m_io, [this, batch = std::move(batch)] {
        for (const Outgoing& item : batch) {
            auto session = m_sessions.find(item.connection);
            // A WebSocket loses nothing: a copy would only come twice.
            if (session == m_sessions.end() || item.copy) {
                continue;
            }
            if (item.message) {
                session->second->Queue(item.message);
            } else {
                session->second->CloseWhenSent();
            }
        }
    });
}

void WebSocketListener::SessionOpened(ConnectionId connection, std::string origin)
{
    NetEvent event;
    event.kind = NetEvent::Kind::Opened;
    event.transport = this;
    event.connection = connection;
    event.origin = std::move(origin);
    m_events.Push({std::move(event)});
}

void WebSocketListener::SessionReceived(ConnectionId connection, std::vector<std::uint8_t> message)
{
    NetEvent event;
    event.kind = NetEvent::Kind::Message;
    event.connection = connection;
    event.bytes = std::move(message);
    event.arrivedAt = std::chrono::steady_clock::now();
    m_events.Push({std::move(event)});
}

void WebSocketListener::SessionOversized(ConnectionId connection)
{
    Push(NetEvent::Kind::Oversized, connection);
}

void WebSocketListener::SessionEnded(ConnectionId connection, bool opened)
{
    m_sessions.erase(connection);
    if (opened) {
        Push(NetEvent::Kind::Closed, connection);
    }
    if (m_stopping && m_sessions.empty()) {
        m_stopTimer.cancel();
    }
}

void WebSocketListener::Push(NetEvent::Kind kind, ConnectionId connection)
{
    NetEvent event;
    event.kind = kind;
    event.connection = connection;
    m_events.Push({std::move(event)});
}

void WebSocketListener::Accept()
{
    m_acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        if (m_stopping || error == asio::error::operation_aborted) {
            return;
        }
        if (!error) {
            StartSession(std::move(socket));
        }
        Accept();
    });
}

void WebSocketListener::StartSession(tcp::socket socket)
{
    boost::system::error_code error;
    tcp::endpoint peer = socket.remote_endpoint(error);
    std::string origin = std::string(m_tls ? "wss " : "ws ") + peer.address().to_string() + ":"
        + std::to_string(peer.port());
    ConnectionId connection = ++m_connectionNumbers;
    if (m_tls) {
        using Stream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
        auto session = std::make_shared<WebSocketSession<Stream>>(connection, origin, *this, std::move(socket), *m_tls);
        m_sessions.emplace(connection, session);
        session->Run();
    } else {
        auto session = std::make_shared<WebSocketSession<boost::beast::tcp_stream>>(connection, origin, *this,
            std::move(socket));
        m_sessions.emplace(connection, session);
        session->Run();
    }
}

void WebSocketListener::CloseEverything()
{
    m_stopping = true;
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    if (m_sessions.empty()) {
        return;
    }
    m_stopTimer.expires_after(GOODBYE_TIME);
    m_stopTimer.async_wait([this](boost::system::error_code) { m_io.stop(); });
    // Closing may end a session at once, which takes it out of the map.
    auto sessions = m_sessions;
    for (const auto& [connection, session] : sessions) {
        session->CloseWhenSent();
    }
}

} // namespace KestrelServer
