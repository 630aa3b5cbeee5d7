/*
 * Runs a Boost.Beast WebSocket server for tests on one I/O thread. The test thread does not touch
 * a session itself: sends and closes are posted to the io_context, which runs them on the live
 * sessions. Pending handlers hold the shared pointers that keep a session alive, while the
 * server's list holds weak ones. A connection passes an optional TLS handshake and the WebSocket
 * accept, then lives in a read loop and a write queue.
 */
#include "tests/net/WebsocketTestPeer.h"

// Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace KestrelTest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// The server's side of one client.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void Send(std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool binary) = 0;
    virtual void Close() = 0;
};

} // namespace

struct WebsocketTestPeer::Server {
    Server(WebsocketTestPeer& owner, Responder responder, std::optional<Tls> tls)
        : owner(owner), responder(std::move(responder)), secure(tls.has_value())
    {
        if (tls) {
            tlsContext.use_certificate_chain(asio::buffer(tls->certificatePem));
            tlsContext.use_private_key(asio::buffer(tls->keyPem), asio::ssl::context::pem);
        }
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
        // Must come before the thread starts: run() returns as soon as the context has no work,
        // and the pending accept is that work.
        Accept();
        thread = std::thread([this] { context.run(); });
    }

    ~Server()
    {
        // stop() leaves pending handlers uncalled, so clients still connected add nothing to
        // disconnects. The join must end the I/O thread before the members and the owner's
        // counters go away.
        context.stop();
        thread.join();
    }

    void Accept();

    template <class Action>
    void ForEachSession(Action action)
    {
        // Posting keeps session state on the I/O thread, so m_outbox and m_open need no lock. The
        // caller returns without waiting for the action.
        asio::post(context, [this, action] {
            std::lock_guard lock(sessionsMutex);
            for (const auto& weak : sessions) {
                if (auto session = weak.lock()) {
                    action(*session);
                }
            }
        });
    }

    WebsocketTestPeer& owner;
    Responder responder;
    bool secure;
    asio::io_context context;
    asio::ssl::context tlsContext{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{context};
    std::mutex sessionsMutex;
    std::list<std::weak_ptr<SessionBase>> sessions;
    std::thread thread;
};

namespace {

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool SECURE = !std::is_same_v<Stream, beast::tcp_stream>;

    Session(tcp::socket socket, WebsocketTestPeer::Server& server) : m_websocket(MakeStream(std::move(socket), server)), m_server(server) {}

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object.
    void Begin()
    {
        if constexpr (SECURE) {
            m_websocket.next_layer().async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code error) {
                if (error) {
                    ++self->m_server.owner.failedHandshakes;
                    return;
                }
                self->Accept();
            });
        } else {
            Accept();
        }
    }

    void Send(std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool binary) override
    {
        m_outbox.push_back({std::move(bytes), binary});
        // A size of 1 means no other write is running, since the front stays queued until its
        // write ends. Of two quick sends, the first starts a write and the second, at size 2,
        // waits for the handler in WriteNext. Beast allows one write at a time.
        if (m_open && m_outbox.size() == 1) {
            WriteNext();
        }
    }

    void Close() override
    {
        // The client may see the handshake done before the accept completes here, and
        // Beast must not close a stream it has not yet opened as a server.
        if (!m_open) {
            m_closeWhenOpen = true;
            return;
        }
        // The result is ignored because the pending read fails when the connection ends, and that
        // is where the disconnect is counted.
        m_websocket.async_close(websocket::close_code::normal, [self = this->shared_from_this()](beast::error_code) {});
    }

private:
    static websocket::stream<Stream> MakeStream(tcp::socket socket, WebsocketTestPeer::Server& server)
    {
        if constexpr (SECURE) {
            return websocket::stream<Stream>(std::move(socket), server.tlsContext);
        } else {
            return websocket::stream<Stream>(std::move(socket));
        }
    }

    void Accept()
    {
        m_websocket.async_accept([self = this->shared_from_this()](beast::error_code error) {
            if (error) {
                ++self->m_server.owner.failedHandshakes;
                return;
            }
            // A test that sees this count can send at once: its action is posted to this same
            // thread and runs after this handler, when m_open is set.
            ++self->m_server.owner.connects;
            self->m_open = true;
            // Sends made before this point only queued their bytes, so the first write starts
            // here.
            if (!self->m_outbox.empty()) {
                self->WriteNext();
            }
            self->Read();
            if (self->m_closeWhenOpen) {
                self->Close();
            }
        });
    }

    void Read()
    {
        m_websocket.async_read(m_buffer, [self = this->shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                ++self->m_server.owner.disconnects;
                return;
            }
            self->Received();
            self->Read();
        });
    }

    void Received()
    {
        // A flat_buffer holds the message in one contiguous piece, so a single pointer covers it.
        // The consume below must run for text frames too, or the next read would append to old
        // bytes.
        const auto* data = static_cast<const std::uint8_t*>(m_buffer.data().data());
        std::vector<std::uint8_t> message(data, data + m_buffer.size());
        m_buffer.consume(m_buffer.size());
        if (!m_websocket.got_binary()) {
            ++m_server.owner.textFrames;
            return;
        }
        m_server.owner.received.Add(message);
        if (m_server.responder) {
            for (auto& answer : m_server.responder(message)) {
                Send(std::make_shared<const std::vector<std::uint8_t>>(std::move(answer)), true);
            }
        }
    }

    void WriteNext()
    {
        // Set before each write because the outbox can mix binary and text messages.
        m_websocket.binary(m_outbox.front().binary);
        m_websocket.async_write(asio::buffer(*m_outbox.front().bytes), [self = this->shared_from_this()](beast::error_code error, std::size_t) {
            // Popped only now because async_write does not copy the bytes, and the outbox entry
            // keeps them alive.
            self->m_outbox.pop_front();
            if (!error && !self->m_outbox.empty()) {
                self->WriteNext();
            }
        });
    }

    struct Outgoing {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        bool binary;
    };

    websocket::stream<Stream> m_websocket;
    WebsocketTestPeer::Server& m_server;
    beast::flat_buffer m_buffer;
    std::deque<Outgoing> m_outbox;
    bool m_open = false;
    bool m_closeWhenOpen = false;
};

} // namespace

void WebsocketTestPeer::Server::Accept()
{
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error) {
            return;
        }
        std::shared_ptr<SessionBase> session;
        if (secure) {
            auto typed = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(std::move(socket), *this);
            typed->Begin();
            session = typed;
        } else {
            auto typed = std::make_shared<Session<beast::tcp_stream>>(std::move(socket), *this);
            typed->Begin();
            session = typed;
        }
        {
            std::lock_guard lock(sessionsMutex);
            sessions.push_back(session);
        }
        // Arms the next accept, which also keeps run() supplied with work when no client is
        // connected.
        Accept();
    });
}

WebsocketTestPeer::WebsocketTestPeer(Responder responder, std::optional<Tls> tls)
    : m_server(std::make_unique<Server>(*this, std::move(responder), std::move(tls)))
{
}

// Defaulted here, where Server is a complete type, because unique_ptr needs that to delete it.
WebsocketTestPeer::~WebsocketTestPeer() = default;

std::uint16_t WebsocketTestPeer::Port() const
{
    return m_server->acceptor.local_endpoint().port();
}

std::string WebsocketTestPeer::Url() const
{
    return (m_server->secure ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(Port()) + "/";
}

void WebsocketTestPeer::Send(std::vector<std::uint8_t> message)
{
    // One buffer serves all the sessions, and each outbox shares its ownership until the write is
    // done.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(message));
    m_server->ForEachSession([bytes](SessionBase& session) { session.Send(bytes, true); });
}

void WebsocketTestPeer::SendText(std::string text)
{
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
    m_server->ForEachSession([bytes](SessionBase& session) { session.Send(bytes, false); });
}

void WebsocketTestPeer::CloseClients()
{
    m_server->ForEachSession([](SessionBase& session) { session.Close(); });
}

} // namespace KestrelTest
