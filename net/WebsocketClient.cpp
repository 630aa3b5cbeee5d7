/*
 * Gives one connection an I/O thread of its own and turns each public call into work for that
 * thread. Connecting and closing are posted to the context, so the connection's state is touched
 * on the I/O thread alone and needs no lock. Sending takes a shorter path: the caller's thread
 * puts the bytes in the outbox, and Flush is posted only when the outbox asks for a wake.
 */
#include "net/WebsocketClient.h"

#include "net/HandlerMemory.h"
#include "net/WebsocketConnection.h"
#include "net/WebsocketOutbox.h"
#include "net/WebsocketUrl.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <optional>
#include <thread>
#include <variant>

namespace Kestrel {

namespace asio = boost::asio;

// The I/O context and thread, and the connection over the stream the URL asks for.
struct WebsocketClient::Connection {
    using Plain = WebsocketConnection<WebsocketTcpStream>;
    using Secure = WebsocketConnection<boost::beast::ssl_stream<WebsocketTcpStream>>;

    // The parameter is emptied by the move, so the stream must be given this->events, the member
    // it keeps a reference to.
    Connection(const std::string& url, WebsocketEvents events) : events(std::move(events)), url(url)
    {
        SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
        tls.set_verify_mode(asio::ssl::verify_peer);
        boost::system::error_code error;
        tls.set_default_verify_paths(error);
        // A URL that does not parse leaves the stream as monostate; ConnectAsync reports it later.
        if (std::optional<WebsocketUrl> parsed = WebsocketUrl::Parse(url)) {
            if (parsed->secure) {
                stream = std::make_shared<Secure>(context, tls, std::move(*parsed), this->events, outbox, writeMemory);
            } else {
                stream = std::make_shared<Plain>(context, tls, std::move(*parsed), this->events, outbox, writeMemory);
            }
        }
        thread = std::thread([this] { context.run(); });
    }

    ~Connection()
    {
        // Dropping the guard alone would leave run() going while a read is pending, so the context
        // is stopped too before the join.
        work.reset();
        context.stop();
        thread.join();
    }

    template <class Action>
    void Post(Action action)
    {
        asio::post(context, [this, action = std::move(action)]() mutable { Visit(action); });
    }

    template <class Action>
    void Visit(Action& action)
    {
        std::visit(
            [&](auto& connection) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(connection)>, std::monostate>) {
                    action(*connection);
                }
            },
            stream);
    }

    void Flush()
    {
        // Must come before the draining: were the mark cleared afterwards, a message added in
        // between would ask for no wake and stay queued.
        outbox.Woken();
        if (std::holds_alternative<std::monostate>(stream)) {
            outbox.Clear();
            return;
        }
        auto flush = [](auto& connection) { connection.Flush(); };
        Visit(flush);
    }

    // From the sending thread; at most one wake is on its way at a time.
    void Wake()
    {
        asio::post(context, wakeMemory.Bind([this] { Flush(); }));
    }

    WebsocketEvents events;
    std::string url;
    // Before the context, whose handlers may refer to them until it is gone.
    WebsocketOutbox outbox;
    HandlerMemory wakeMemory;
    HandlerMemory writeMemory;
    asio::io_context context;
    // Keeps run() from returning while no operation is pending, as before ConnectAsync.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::variant<std::monostate, std::shared_ptr<Plain>, std::shared_ptr<Secure>> stream;
    std::thread thread;
};

WebsocketClient::WebsocketClient(const std::string& url, WebsocketEvents events)
    : m_connection(std::make_unique<Connection>(url, std::move(events)))
{
}

// Defined here because unique_ptr needs the complete Connection to delete it.
WebsocketClient::~WebsocketClient() = default;

void WebsocketClient::ConnectAsync()
{
    if (std::holds_alternative<std::monostate>(m_connection->stream)) {
        // Posted so that the events are raised on the I/O thread and not inside this call. The raw
        // pointer holds because the destructor joins that thread before the members go.
        asio::post(m_connection->context, [connection = m_connection.get()] {
            connection->events.error("Not a WebSocket URL: " + connection->url);
            connection->events.close();
        });
        return;
    }
    m_connection->Post([](auto& connection) { connection.Start(); });
}

void WebsocketClient::CloseAsync()
{
    m_connection->Post([](auto& connection) { connection.Close(); });
}

void WebsocketClient::SendAsync(std::span<const std::uint8_t> message)
{
    if (m_connection->outbox.Add(message)) {
        m_connection->Wake();
    }
}

} // namespace Kestrel
