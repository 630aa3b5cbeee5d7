#pragma once

#include "engine/ThreadSafeQueue.h"
#include "tests/server/TestClient.h"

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

// A test client over WebSocket, plain or over TLS (which trusts any certificate): it
// connects on the test's thread, then reads and writes on a thread of its own.
template <class Stream>
class BasicWebSocketTestClient : public TestClient {
public:
    explicit BasicWebSocketTestClient(std::uint16_t port) : m_tls(boost::asio::ssl::context::tls_client), m_ws(MakeStream())
    {
        namespace asio = boost::asio;
        asio::ip::tcp::resolver resolver(m_io);
        auto endpoints = resolver.resolve("127.0.0.1", std::to_string(port));
        boost::beast::get_lowest_layer(m_ws).connect(endpoints);
        if constexpr (IS_TLS) {
            m_ws.next_layer().handshake(asio::ssl::stream_base::client);
        }
        m_ws.handshake("127.0.0.1:" + std::to_string(port), "/");
        m_ws.binary(true);
        m_ws.read_message_max(64 * 1024 * 1024);
        Read();
        m_thread = std::thread([this] { m_io.run(); });
    }

    BasicWebSocketTestClient(const BasicWebSocketTestClient&) = delete;
    BasicWebSocketTestClient& operator=(const BasicWebSocketTestClient&) = delete;

    ~BasicWebSocketTestClient() override
    {
        boost::asio::post(m_io, [this] {
            boost::beast::error_code ignored;
            boost::beast::get_lowest_layer(m_ws).socket().close(ignored);
        });
        m_thread.join();
    }

    void SendBytes(std::vector<std::uint8_t> bytes) override { Queue(std::move(bytes), false); }
    // A text frame, which the server ignores.
    void SendText(const std::string& text) { Queue({text.begin(), text.end()}, true); }

    std::optional<std::vector<std::uint8_t>> ReceiveBytes(std::chrono::milliseconds timeout) override
    {
        return m_received.WaitPopFor(timeout);
    }

    bool WaitClosed(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(m_mutex);
        return m_closedChanged.wait_for(lock, timeout, [this] { return m_closed; });
    }

    void Close() override
    {
        boost::asio::post(m_io, [this] {
            m_ws.async_close(boost::beast::websocket::close_code::normal, [](boost::beast::error_code) {});
        });
        WaitClosed(WAIT);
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
            m_tls.set_verify_mode(boost::asio::ssl::verify_none);
            return boost::beast::websocket::stream<Stream>(m_io, m_tls);
        } else {
            return boost::beast::websocket::stream<Stream>(m_io);
        }
    }

    void Queue(std::vector<std::uint8_t> bytes, bool text)
    {
        boost::asio::post(m_io, [this, frame = Frame{std::move(bytes), text}]() mutable {
            m_outgoing.push_back(std::move(frame));
            if (m_outgoing.size() == 1) {
                WriteNext();
            }
        });
    }

    void WriteNext()
    {
        m_ws.text(m_outgoing.front().text);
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
                m_received.Close();
                std::lock_guard lock(m_mutex);
                m_closed = true;
                m_closedChanged.notify_all();
                return;
            }
            auto data = m_buffer.cdata();
            const auto* begin = static_cast<const std::uint8_t*>(data.data());
            m_received.Push(std::vector<std::uint8_t>(begin, begin + data.size()));
            m_buffer.consume(m_buffer.size());
            Read();
        });
    }

    boost::asio::io_context m_io;
    boost::asio::ssl::context m_tls;
    boost::beast::websocket::stream<Stream> m_ws;
    boost::beast::flat_buffer m_buffer;
    std::deque<Frame> m_outgoing;
    Oak::ThreadSafeQueue<std::vector<std::uint8_t>> m_received;
    std::mutex m_mutex;
    std::condition_variable m_closedChanged;
    bool m_closed = false;
    std::thread m_thread;
};

using WebSocketTestClient = BasicWebSocketTestClient<boost::beast::tcp_stream>;
using SecureWebSocketTestClient = BasicWebSocketTestClient<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

} // namespace KestrelTest
