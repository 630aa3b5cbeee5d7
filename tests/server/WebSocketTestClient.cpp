/*
 * Gives a test blocking calls on a WebSocket, plain or over TLS, while a separate thread does the
 * socket work. The constructor connects and shakes hands synchronously, then starts the first read
 * and the thread that runs the io_context. From then on only that thread touches the stream, so
 * every new operation on it must be posted. Outgoing frames are queued there and written one by
 * one, and incoming ones reach the test through a thread-safe queue. The first read error, a close
 * by the server included, marks the connection closed.
 */
#include "tests/server/WebSocketTestClient.h"

#include "engine/ThreadSafeQueue.h"

// Boost 1.74's HTTP response parser trips a false maybe-uninitialized warning of GCC 12
// in optimised sanitizer builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#pragma GCC diagnostic pop

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>

namespace KestrelTest {

// What the client's I/O thread hands to the test: the messages received, and whether the
// connection has closed.
class WebSocketTestClient::Connection {
public:
    virtual ~Connection() = default;

    // Returns before the frame is written, and a failed write is not reported to the caller.
    virtual void Queue(std::vector<std::uint8_t> bytes, bool text) = 0;
    virtual void StartClose() = 0;

    std::optional<std::vector<std::uint8_t>> Receive(std::chrono::milliseconds timeout)
    {
        return m_received.WaitPopFor(timeout);
    }

    bool WaitClosed(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        // The predicate makes this return at once when the connection has already closed, and
        // gives false if it is still open at the timeout.
        return m_closedChanged.wait_for(lock, timeout, [this] { return m_closed; });
    }

protected:
    void Received(std::vector<std::uint8_t> message) { m_received.Push(std::move(message)); }

    void Closed()
    {
        m_received.Close();
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex, so WaitClosed cannot miss the notification between
        // testing the flag and going to sleep.
        m_closed = true;
        m_closedChanged.notify_all();
    }

private:
    Oak::ThreadSafeQueue<std::vector<std::uint8_t>> m_received;
    std::mutex m_mutex;
    std::condition_variable m_closedChanged;
    bool m_closed = false;
};

namespace {

template <class Stream>
class StreamConnection final : public WebSocketTestClient::Connection {
public:
    explicit StreamConnection(std::uint16_t port) : m_tls(boost::asio::ssl::context::tls_client), m_ws(MakeStream())
    {
        namespace asio = boost::asio;
        asio::ip::tcp::resolver resolver(m_io);
        auto endpoints = resolver.resolve("127.0.0.1", std::to_string(port));
        // Connecting and both handshakes block and throw on failure. No thread has been started by
        // then, so none is left to join.
        boost::beast::get_lowest_layer(m_ws).connect(endpoints);
        if constexpr (IS_TLS) {
            m_ws.next_layer().handshake(asio::ssl::stream_base::client);
        }
        m_ws.handshake("127.0.0.1:" + std::to_string(port), "/");
        m_ws.binary(true);
        m_ws.read_message_max(64 * 1024 * 1024);
        // The first read must be started before run(), which would return at once if the
        // io_context had no work.
        Read();
        m_thread = std::thread([this] { m_io.run(); });
    }

    ~StreamConnection() override
    {
        // Closing the socket on the I/O thread aborts the pending read and write. With no work
        // left run() returns, and the join can finish.
        boost::asio::post(m_io, [this] {
            boost::beast::error_code ignored;
            boost::beast::get_lowest_layer(m_ws).socket().close(ignored);
        });
        m_thread.join();
    }

    void Queue(std::vector<std::uint8_t> bytes, bool text) override
    {
        boost::asio::post(m_io, [this, frame = Frame{std::move(bytes), text}]() mutable {
            m_outgoing.push_back(std::move(frame));
            // A size of 1 means that no write is under way. Otherwise the running write's handler
            // goes on to this frame, as the stream allows only one write at a time.
            if (m_outgoing.size() == 1) {
                WriteNext();
            }
        });
    }

    void StartClose() override
    {
        boost::asio::post(m_io, [this] {
            // The handler has nothing to do: the pending read ends with an error once the
            // connection closes, and that calls Closed.
            m_ws.async_close(boost::beast::websocket::close_code::normal, [](boost::beast::error_code) {});
        });
    }

private:
    struct Frame {
        std::vector<std::uint8_t> bytes;
        bool text = false;
    };

    static constexpr bool IS_TLS = !std::is_same_v<Stream, boost::beast::tcp_stream>;

    boost::beast::websocket::stream<Stream> MakeStream()
    {
        if constexpr (IS_TLS) {
            // The tests use a self-signed certificate, which verification would reject.
            m_tls.set_verify_mode(boost::asio::ssl::verify_none);
            return boost::beast::websocket::stream<Stream>(m_io, m_tls);
        } else {
            return boost::beast::websocket::stream<Stream>(m_io);
        }
    }

    void WriteNext()
    {
        // The text setting stays with the stream from one message to the next, so it is set for
        // each frame.
        m_ws.text(m_outgoing.front().text);
        // The buffer only refers to the bytes, so the frame stays at the front until the write is
        // done. Adding to the back of a deque does not move it.
        m_ws.async_write(boost::asio::buffer(m_outgoing.front().bytes), [this](boost::beast::error_code error, std::size_t) {
            m_outgoing.pop_front();
            if (!error && !m_outgoing.empty()) {
                WriteNext();
            }
        });
    }

    void Read()
    {
        m_ws.async_read(m_buffer, [this](boost::beast::error_code error, std::size_t) {
            if (error) {
                return Closed();
            }
            auto data = m_buffer.cdata();
            const auto* begin = static_cast<const std::uint8_t*>(data.data());
            Received(std::vector<std::uint8_t>(begin, begin + data.size()));
            // Without this the next message would be appended to the one just handed over.
            m_buffer.consume(m_buffer.size());
            Read();
        });
    }

    // The order of these members matters: m_ws is built from m_io and m_tls and must be destroyed
    // before them.
    boost::asio::io_context m_io;
    boost::asio::ssl::context m_tls;
    boost::beast::websocket::stream<Stream> m_ws;
    boost::beast::flat_buffer m_buffer;
    std::deque<Frame> m_outgoing;
    std::thread m_thread;
};

std::unique_ptr<WebSocketTestClient::Connection> Connect(std::uint16_t port, bool tls)
{
    if (tls) {
        return std::make_unique<StreamConnection<boost::beast::ssl_stream<boost::beast::tcp_stream>>>(port);
    }
    return std::make_unique<StreamConnection<boost::beast::tcp_stream>>(port);
}

} // namespace

WebSocketTestClient::WebSocketTestClient(std::uint16_t port) : WebSocketTestClient(port, Security::Plain) {}

WebSocketTestClient::WebSocketTestClient(std::uint16_t port, Security security)
    : m_connection(Connect(port, security == Security::Tls))
{
}

// Defined here, where Connection is a complete type, as the unique_ptr needs to delete it.
WebSocketTestClient::~WebSocketTestClient() = default;

void WebSocketTestClient::SendBytes(std::vector<std::uint8_t> bytes)
{
    m_connection->Queue(std::move(bytes), false);
}

void WebSocketTestClient::SendText(const std::string& text)
{
    m_connection->Queue({text.begin(), text.end()}, true);
}

std::optional<std::vector<std::uint8_t>> WebSocketTestClient::ReceiveBytes(std::chrono::milliseconds timeout)
{
    return m_connection->Receive(timeout);
}

bool WebSocketTestClient::WaitClosed(std::chrono::milliseconds timeout)
{
    return m_connection->WaitClosed(timeout);
}

void WebSocketTestClient::Close()
{
    m_connection->StartClose();
    WaitClosed(WAIT);
}

} // namespace KestrelTest
