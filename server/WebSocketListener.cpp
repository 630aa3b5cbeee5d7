/*
 * Accepts WebSocket connections and runs their sessions on one thread, passing what they receive
 * to the event queue and carrying out outgoing batches. An accepted socket has to be admitted by
 * the gate, then gets a number and a session, which stays in the map until it reports its end and
 * its place at the gate is released. While that thread runs, other threads reach the sessions only
 * by posting to the io_context, so the map needs no lock. Stop posts the closing of everything and
 * then joins the thread.
 */
#include "server/WebSocketListener.h"

#include "server/WebSocketSession.h"

#include <pthread.h>
#include <boost/asio/post.hpp>

#include <openssl/err.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace KestrelServer {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// The longest a stop waits for sessions to close before the io_context is stopped with some still
// open.
constexpr auto GOODBYE_TIME = std::chrono::milliseconds(1000);
constexpr auto ACCEPT_RETRY_TIME = std::chrono::milliseconds(100);

// Why a PEM file could not be used: the system's reason when it cannot be read, or
// OpenSSL's (not Asio's "asio.ssl error") when what it holds is not usable.
std::string WhyUnusable(const std::string& file, const boost::system::error_code& error)
{
    // Opened only to tell an unreadable file from one with bad content; errno still holds the
    // reason when this fails.
    if (std::FILE* opened = std::fopen(file.c_str(), "rb")) {
        std::fclose(opened);
    } else {
        return std::strerror(errno);
    }
    if (error.category() == asio::error::get_ssl_category()) {
        // Null when OpenSSL has no text for the code; the error's own message is used then.
        if (const char* reason = ERR_reason_error_string(static_cast<unsigned long>(error.value()))) {
            return reason;
        }
    }
    return error.message();
}

asio::ssl::context TlsContext(const WebSocketListener::Tls& tls)
{
    asio::ssl::context context(asio::ssl::context::tls_server);
    // The context negotiates the version with the client; ruling these out leaves TLS 1.2 and
    // later.
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
        | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    boost::system::error_code error;
    context.use_certificate_chain_file(tls.certificateFile, error);
    if (error) {
        throw std::runtime_error("cannot use the certificate " + tls.certificateFile + ": "
            + WhyUnusable(tls.certificateFile, error));
    }
    // The certificate is loaded first, so OpenSSL can also refuse a key here because it does not
    // match.
    context.use_private_key_file(tls.keyFile, asio::ssl::context::pem, error);
    if (error) {
        throw std::runtime_error("cannot use the key " + tls.keyFile + ": " + WhyUnusable(tls.keyFile, error));
    }
    return context;
}

// Takes only a numeric IPv4 address: a host name or an IPv6 address throws.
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
    Limits limits, ConnectionGate& gate, EventQueue& events, std::atomic<ConnectionId>& connectionNumbers)
    : m_events(events)
    , m_connectionNumbers(connectionNumbers)
    , m_limits(limits)
    , m_gate(gate)
    , m_acceptor(m_io)
    , m_stopTimer(m_io)
    , m_acceptTimer(m_io)
{
    // Done before the port is opened, so an unusable certificate or key throws without anything
    // having been bound.
    if (tls) {
        m_tls.emplace(TlsContext(*tls));
    }
    tcp::endpoint endpoint = Endpoint(bindAddress, port);
    boost::system::error_code error;
    m_acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // Lets a restarted server bind the port while connections of the previous run still linger
        // in TIME_WAIT. From here on each step runs only if the one before succeeded, so the error
        // thrown below is that of the first failure.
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
    // Asked of the socket, because for port 0 the system has picked the number.
    m_port = m_acceptor.local_endpoint().port();
}

WebSocketListener::~WebSocketListener()
{
    Stop();
}

void WebSocketListener::Start()
{
    // Begun before the thread starts: without pending work, run would return at once and the
    // thread would end.
    Accept();
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "kestrel-ws");
        m_io.run();
    });
}

void WebSocketListener::Stop()
{
    // Never started, or already stopped: this lets the destructor call Stop again after an
    // explicit one.
    if (!m_thread.joinable()) {
        return;
    }
    asio::post(m_io, [this] { CloseEverything(); });
    m_thread.join();
    // Sessions are left here when the goodbye time ran out. The thread has been joined, so this
    // one may touch the map.
    m_sessions.clear();
}

void WebSocketListener::Deliver(std::vector<Outgoing>& batch)
{
    // The handler takes the batch over and leaves the caller an empty vector; the calling thread
    // does not wait for any write.
    asio::post(m_io, [this, batch = std::exchange(batch, {})] {
        for (const Outgoing& item : batch) {
            // Looked up anew for each item, since Queue and CloseWhenSent can end a session and so
            // erase it from the map. Items for a session that has ended are dropped.
            auto session = m_sessions.find(item.connection);
            // A WebSocket loses nothing: a copy would only come twice.
            if (session == m_sessions.end() || item.copy) {
                continue;
            }
            if (item.incomingLimit) {
                session->second.connection->LimitIncoming(item.incomingLimit);
            } else if (item.message) {
                session->second.connection->Queue(item.message);
            } else {
                session->second.connection->CloseWhenSent();
            }
        }
    });
}

void WebSocketListener::SessionOpened(ConnectionId connection, std::string origin)
{
    NetEvent event;
    event.kind = NetEvent::Kind::Opened;
    // Tells the receiver which transport the connection belongs to; the Oversized, Text and Closed
    // events are given only a kind and a number.
    event.transport = this;
    event.connection = connection;
    event.origin = std::move(origin);
    Push(std::move(event));
}

void WebSocketListener::SessionReceived(ConnectionId connection, std::vector<std::uint8_t> message)
{
    EventBatch batch = m_events.Spare();
    // Stamped with the time of arrival, before the batch is pushed.
    batch.AddMessage(connection, message, std::chrono::steady_clock::now());
    m_events.Push(std::move(batch));
}

void WebSocketListener::SessionOversized(ConnectionId connection)
{
    Push(NetEvent::Kind::Oversized, connection);
}

void WebSocketListener::SessionReceivedText(ConnectionId connection)
{
    Push(NetEvent::Kind::Text, connection);
}

void WebSocketListener::SessionNotReading(ConnectionId connection, const std::string& origin, std::size_t queued)
{
    // Only logs: the session ends itself right after this call, and that leads to SessionEnded.
    m_gate.Log("connection " + std::to_string(connection) + " (" + origin + ") cut off: " + std::to_string(queued)
        + " bytes unread, it is not reading");
}

// A session calls this once, as its End does nothing the second time, so the gate gets one Release
// for each admitted connection.
void WebSocketListener::SessionEnded(ConnectionId connection, bool opened)
{
    auto session = m_sessions.find(connection);
    if (session != m_sessions.end()) {
        m_gate.Release(session->second.address);
        m_sessions.erase(session);
    }
    // A session that failed in its handshakes never sent Opened, so it sends no Closed either.
    if (opened) {
        Push(NetEvent::Kind::Closed, connection);
    }
    // Cancelling runs the timer's handler early. It ignores the error and stops the io_context, so
    // the last session to end finishes the stop without waiting out the goodbye time.
    if (m_stopping && m_sessions.empty()) {
        m_stopTimer.cancel();
    }
}

void WebSocketListener::Push(NetEvent::Kind kind, ConnectionId connection)
{
    NetEvent event;
    event.kind = kind;
    event.connection = connection;
    Push(std::move(event));
}

void WebSocketListener::Push(NetEvent event)
{
    EventBatch batch = m_events.Spare();
    batch.Add(std::move(event));
    m_events.Push(std::move(batch));
}

// Keeps one accept pending at a time: the handler starts the next one itself, or leaves that to
// the retry timer after an error.
void WebSocketListener::Accept()
{
    m_acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        // Closing the acceptor aborts a pending accept; m_stopping catches one that had already
        // completed when the stop began.
        if (m_stopping || error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            return AcceptLater(error);
        }
        // The flag pairs the log lines: however many tries fail in a row, there is one line at the
        // first failure and one at the next success.
        if (m_acceptFailing) {
            m_acceptFailing = false;
            m_gate.Log("ws connections are accepted again");
        }
        StartSession(std::move(socket));
        Accept();
    });
}

void WebSocketListener::AcceptLater(const boost::system::error_code& error)
{
    if (!m_acceptFailing) {
        m_acceptFailing = true;
        m_gate.Log("cannot accept ws connections (" + error.message() + "); trying again every "
            + std::to_string(ACCEPT_RETRY_TIME.count()) + " ms");
    }
    m_acceptTimer.expires_after(ACCEPT_RETRY_TIME);
    m_acceptTimer.async_wait([this](boost::system::error_code waited) {
        // Both are checked because a wait that had already expired when CloseEverything cancelled
        // it still arrives without an error.
        if (!waited && !m_stopping) {
            Accept();
        }
    });
}

void WebSocketListener::StartSession(tcp::socket socket)
{
    boost::system::error_code error;
    tcp::endpoint peer = socket.remote_endpoint(error);
    // The client may be gone already. Nothing has been admitted yet, so there is no place to
    // release, and the socket closes as it goes out of scope.
    if (error) {
        return;
    }
    std::string address = peer.address().to_string();
    std::string origin = std::string(m_tls ? "wss " : "ws ") + address + ":" + std::to_string(peer.port());
    // Refused before any handshake: a refused connection costs nothing more.
    if (!m_gate.Admit(address, origin)) {
        return;
    }
    // The counter is shared through a reference and atomic, so numbers stay unique across its
    // users; from a start of 0 the first number given is 1.
    ConnectionId connection = ++m_connectionNumbers;
    if (m_tls) {
        using Stream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
        auto session = std::make_shared<WebSocketSession<Stream>>(connection, origin, *this, std::move(socket), *m_tls);
        // In the map before Run, so that however soon the session ends, SessionEnded finds it and
        // releases its address at the gate.
        m_sessions.emplace(connection, Session{session, address});
        session->Run();
    } else {
        auto session = std::make_shared<WebSocketSession<boost::beast::tcp_stream>>(connection, origin, *this,
            std::move(socket));
        m_sessions.emplace(connection, Session{session, address});
        session->Run();
    }
}

void WebSocketListener::CloseEverything()
{
    m_stopping = true;
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    m_acceptTimer.cancel();
    // With the acceptor closed, the retry cancelled and no session left, the io_context runs out
    // of work and run returns by itself.
    if (m_sessions.empty()) {
        return;
    }
    // Armed before the sessions are closed, because the last one to end cancels this timer and may
    // do so within the loop below.
    m_stopTimer.expires_after(GOODBYE_TIME);
    m_stopTimer.async_wait([this](boost::system::error_code) { m_io.stop(); });
    // Closing may end a session at once, which takes it out of the map.
    auto sessions = m_sessions;
    for (const auto& [connection, session] : sessions) {
        // A session still in its handshakes ends at once; an open one first writes what is queued
        // and then sends its close.
        session.connection->CloseWhenSent();
    }
}

} // namespace KestrelServer
