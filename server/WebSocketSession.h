#pragma once

#include "server/WebSocketConnection.h"
#include "server/WebSocketListener.h"

#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>

#include <deque>
#include <memory>
#include <string>
#include <type_traits>

namespace KestrelServer {

// One connection of the WebSocket listener over `Stream` (plain TCP, or TLS over TCP):
// the TLS handshake where there is one, the WebSocket handshake, a read loop that hands
// each binary message to the listener, and a queue of messages written one at a time.
// The handshakes and the close have a deadline; a client that leaves too much unread is
// dropped. Runs on the listener's thread only.
template <class Stream>
class WebSocketSession : public WebSocketConnection, public std::enable_shared_from_this<WebSocketSession<Stream>> {
public:
    // `streamArguments` make the stream: the accepted socket, and the TLS context for TLS.
    template <class... StreamArguments>
    WebSocketSession(ConnectionId connection, std::string origin, WebSocketListener& listener,
        StreamArguments&&... streamArguments)
        : m_ws(std::forward<StreamArguments>(streamArguments)...)
        , m_deadline(m_ws.get_executor())
        , m_connection(connection)
        , m_origin(std::move(origin))
        , m_listener(listener)
    {
    }

    void Run()
    {
        // A fixed send buffer: the system would otherwise let it grow to megabytes for a
        // client that reads nothing, before the queue here sees any of it.
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(m_ws).socket().set_option(
            boost::asio::socket_base::send_buffer_size(SEND_BUFFER_BYTES), ignored);
        StartDeadline(m_listener.GetLimits().handshakeTimeout);
        if constexpr (IS_TLS) {
            m_ws.next_layer().async_handshake(boost::asio::ssl::stream_base::server,
                [self = this->shared_from_this()](boost::beast::error_code error) {
                    if (error) {
                        return self->End();
                    }
                    self->Accept();
                });
        } else {
            Accept();
        }
    }

    void Queue(SharedBytes message) override
    {
        if (m_ended || m_closing) {
            return;
        }
        m_queuedBytes += message->size() + MESSAGE_OVERHEAD;
        m_largestQueued = std::max(m_largestQueued, message->size());
        m_queue.push_back(std::move(message));
        if (m_queuedBytes > m_largestQueued + m_listener.GetLimits().queuedSlack) {
            // A client that does not read what it is sent would hold the server's memory.
            m_listener.SessionNotReading(m_connection, m_origin, m_queuedBytes);
            return End();
        }
        if (m_queue.size() == 1 && m_opened) {
            WriteNext();
        }
    }

    void LimitIncoming(std::size_t maxBytes) override { m_ws.read_message_max(maxBytes); }

    void CloseWhenSent() override
    {
        if (m_ended || m_closing) {
            return;
        }
        m_closing = true;
        if (m_opened) {
            // A client that reads nothing more would keep the close waiting for ever.
            StartDeadline(m_listener.GetLimits().handshakeTimeout);
        }
        if (m_queue.empty() && m_opened) {
            Close();
        } else if (!m_opened) {
            End();
        }
    }

private:
    static constexpr bool IS_TLS = !std::is_same_v<Stream, boost::beast::tcp_stream>;
    static constexpr std::size_t KEPT_BUFFER = 64 * 1024;
    static constexpr int SEND_BUFFER_BYTES = 256 * 1024;
    // What a queued message costs besides its bytes, counted in what waits.
    static constexpr std::size_t MESSAGE_OVERHEAD = 64;

    void StartDeadline(std::chrono::milliseconds time)
    {
        m_deadline.expires_after(time);
        m_deadline.async_wait([self = this->shared_from_this()](boost::beast::error_code error) {
            if (!error) {
                self->End();
            }
        });
    }

    void Accept()
    {
        namespace websocket = boost::beast::websocket;
        boost::beast::get_lowest_layer(m_ws).expires_never();
        m_ws.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
        m_ws.read_message_max(m_listener.GetLimits().incomingMessage);
        m_ws.binary(true);
        m_ws.async_accept([self = this->shared_from_this()](boost::beast::error_code error) {
            if (error) {
                return self->End();
            }
            self->Opened();
        });
    }

    void Opened()
    {
        m_deadline.cancel();
        m_opened = true;
        m_listener.SessionOpened(m_connection, m_origin);
        Read();
        if (!m_queue.empty()) {
            WriteNext();
        } else if (m_closing) {
            Close();
        }
    }

    void Read()
    {
        m_ws.async_read(m_buffer, [self = this->shared_from_this()](boost::beast::error_code error, std::size_t) {
            self->HandleRead(error);
        });
    }

    void HandleRead(boost::beast::error_code error)
    {
        if (error) {
            if (error == boost::beast::websocket::error::message_too_big) {
                m_listener.SessionOversized(m_connection);
            }
            return End();
        }
        if (m_ws.got_binary()) {
            auto data = m_buffer.cdata();
            const auto* begin = static_cast<const std::uint8_t*>(data.data());
            m_listener.SessionReceived(m_connection, std::vector<std::uint8_t>(begin, begin + data.size()));
        } else {
            m_listener.SessionReceivedText(m_connection);
        }
        m_buffer.consume(m_buffer.size());
        // The buffer keeps the size of the largest message read; a restore frame's worth
        // is given back at once.
        if (m_buffer.capacity() > KEPT_BUFFER) {
            m_buffer.shrink_to_fit();
        }
        Read();
    }

    void WriteNext()
    {
        const SharedBytes& message = m_queue.front();
        m_ws.async_write(boost::asio::buffer(message->data(), message->size()),
            [self = this->shared_from_this()](boost::beast::error_code error, std::size_t) { self->Written(error); });
    }

    void Written(boost::beast::error_code error)
    {
        if (error) {
            return End();
        }
        m_queuedBytes -= m_queue.front()->size() + MESSAGE_OVERHEAD;
        m_queue.pop_front();
        if (m_queue.empty()) {
            m_largestQueued = 0;
        }
        if (!m_queue.empty()) {
            WriteNext();
        } else if (m_closing) {
            Close();
        }
    }

    void Close()
    {
        m_ws.async_close(boost::beast::websocket::close_code::normal,
            [self = this->shared_from_this()](boost::beast::error_code) { self->End(); });
    }

    void End()
    {
        if (m_ended) {
            return;
        }
        m_ended = true;
        m_deadline.cancel();
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(m_ws).socket().close(ignored);
        m_listener.SessionEnded(m_connection, m_opened);
    }

    boost::beast::websocket::stream<Stream> m_ws;
    boost::asio::steady_timer m_deadline;
    ConnectionId m_connection;
    std::string m_origin;
    WebSocketListener& m_listener;
    boost::beast::flat_buffer m_buffer;
    std::deque<SharedBytes> m_queue;
    std::size_t m_queuedBytes = 0;
    std::size_t m_largestQueued = 0;
    bool m_opened = false;
    bool m_closing = false;
    bool m_ended = false;
};

} // namespace KestrelServer
