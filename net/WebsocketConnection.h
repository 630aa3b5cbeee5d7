#pragma once

#include "net/HandlerMemory.h"
#include "net/WebsocketEvents.h"
#include "net/WebsocketOutbox.h"
#include "net/WebsocketUrl.h"
#include "net/WireSize.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <memory>
#include <type_traits>

namespace Kestrel {

// The TCP stream under every connection. Its executor is the I/O context's own, not a
// type-erased one, so that a completion runs at once instead of being wrapped in an
// allocation of its own first.
using WebsocketTcpStream = boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

// One WebSocket connection over a plain TCP stream or a TLS one, driven by a single I/O
// thread: every member runs on that thread. Resolve, connect, (TLS handshake with the
// certificate checked against the host name,) WebSocket handshake, then read until the
// connection ends; the outbox's messages are written one after another in their order.
template <class Stream>
class WebsocketConnection : public std::enable_shared_from_this<WebsocketConnection<Stream>> {
public:
    static constexpr bool SECURE = !std::is_same_v<Stream, WebsocketTcpStream>;
    // For the TCP connect and the TLS handshake; the WebSocket handshake has Beast's own.
    static constexpr std::chrono::seconds CONNECT_TIMEOUT{30};
    // What the server may send at most: launch data with a large saved state and a long
    // input history. A larger message ends the connection.
    static constexpr std::size_t MAX_INCOMING_MESSAGE = WireSize::MAX_SERVER_MESSAGE;

    WebsocketConnection(boost::asio::io_context& context, boost::asio::ssl::context& tls, WebsocketUrl url,
                        const WebsocketEvents& events, WebsocketOutbox& outbox, HandlerMemory& writeMemory)
        : m_websocket(MakeStream(context, tls)), m_resolver(context), m_url(std::move(url)), m_events(events), m_outbox(outbox),
          m_writeMemory(writeMemory)
    {
    }

    void Start()
    {
        if (m_started) {
            return;
        }
        m_started = true;
        m_resolver.async_resolve(m_url.host, m_url.port, Bind(&WebsocketConnection::OnResolved));
    }

    void Close()
    {
        if (m_finished || m_closing) {
            return;
        }
        if (!m_started) {
            // Nothing was attempted, so nothing is reported.
            m_started = m_finished = true;
            return;
        }
        m_closing = true;
        if (m_open) {
            m_websocket.async_close(boost::beast::websocket::close_code::normal, Bind(&WebsocketConnection::OnClosed));
        } else {
            // The pending step ends with operation_aborted, which Fail takes as ours.
            m_resolver.cancel();
            boost::beast::get_lowest_layer(m_websocket).cancel();
        }
    }

    // The outbox has messages: writes them, or drops them while the connection is not
    // open. A write under way goes on to the next message by itself.
    void Flush()
    {
        if (m_writing) {
            return;
        }
        if (!m_open || m_closing) {
            m_outbox.Clear();
        } else {
            WriteNext();
        }
    }

private:
    using Self = WebsocketConnection<Stream>;
    using ErrorCode = boost::beast::error_code;
    using Resolved = boost::asio::ip::tcp::resolver::results_type;

    static boost::beast::websocket::stream<Stream> MakeStream(boost::asio::io_context& context, boost::asio::ssl::context& tls)
    {
        if constexpr (SECURE) {
            return boost::beast::websocket::stream<Stream>(context, tls);
        } else {
            return boost::beast::websocket::stream<Stream>(context);
        }
    }

    template <class Method>
    auto Bind(Method method)
    {
        return boost::beast::bind_front_handler(method, this->shared_from_this());
    }

    void OnResolved(ErrorCode error, Resolved endpoints)
    {
        if (error) {
            return Fail("resolve", error);
        }
        boost::beast::get_lowest_layer(m_websocket).expires_after(CONNECT_TIMEOUT);
        boost::beast::get_lowest_layer(m_websocket).async_connect(endpoints, Bind(&Self::OnConnected));
    }

    void OnConnected(ErrorCode error, Resolved::endpoint_type)
    {
        if (error) {
            return Fail("connect", error);
        }
        if constexpr (SECURE) {
            auto& tls = m_websocket.next_layer();
            // SNI, and a certificate that must name this host.
            if (!SSL_set_tlsext_host_name(tls.native_handle(), m_url.host.c_str())) {
                return Fail("TLS", ErrorCode(static_cast<int>(::ERR_get_error()), boost::asio::error::get_ssl_category()));
            }
            tls.set_verify_callback(boost::asio::ssl::host_name_verification(m_url.host));
            // Asio has OpenSSL free its record buffers between records, which would cost
            // two allocations for every message each way; a client has one connection.
            SSL_clear_mode(tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);
            tls.async_handshake(boost::asio::ssl::stream_base::client, Bind(&Self::OnTlsHandshake));
        } else {
            StartHandshake();
        }
    }

    void OnTlsHandshake(ErrorCode error)
    {
        if (error) {
            return Fail("TLS handshake", error);
        }
        StartHandshake();
    }

    void StartHandshake()
    {
        namespace websocket = boost::beast::websocket;
        boost::beast::get_lowest_layer(m_websocket).expires_never();
        m_websocket.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::client));
        m_websocket.read_message_max(MAX_INCOMING_MESSAGE);
        m_websocket.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& request) { request.set(boost::beast::http::field::user_agent, "kestrel"); }));
        m_websocket.async_handshake(m_url.HostHeader(), m_url.target, Bind(&Self::OnHandshake));
    }

    void OnHandshake(ErrorCode error)
    {
        if (error) {
            return Fail("handshake", error);
        }
        m_open = true;
        m_websocket.binary(true);
        m_events.open();
        if (m_closing) {
            m_closing = false;
            Close();
            return;
        }
        ReadNext();
    }

    void ReadNext() { m_websocket.async_read(m_buffer, Bind(&Self::OnRead)); }

    void OnRead(ErrorCode error, std::size_t)
    {
        if (error) {
            return Fail("read", error);
        }
        const auto* data = static_cast<const std::uint8_t*>(m_buffer.data().data());
        m_events.message(std::span<const std::uint8_t>(data, m_buffer.size()), m_websocket.got_binary());
        m_buffer.consume(m_buffer.size());
        ReadNext();
    }

    void OnClosed(ErrorCode) { Finish(); }

    void WriteNext()
    {
        const std::vector<std::uint8_t>* bytes = m_outbox.Next();
        m_writing = bytes != nullptr;
        if (m_writing) {
            m_websocket.async_write(boost::asio::buffer(*bytes), m_writeMemory.Bind(Bind(&Self::OnWritten)));
        }
    }

    void OnWritten(ErrorCode error, std::size_t)
    {
        m_writing = false;
        m_outbox.Written();
        if (error || m_finished) {
            m_outbox.Clear();
        } else {
            WriteNext();
        }
    }

    // A clean close from either side, or our own cancel, is no error.
    void Fail(const char* step, ErrorCode error)
    {
        bool expected = error == boost::beast::websocket::error::closed || (m_closing && error == boost::asio::error::operation_aborted);
        if (!expected && !m_finished) {
            m_events.error(std::string("WebSocket ") + step + " failed: " + error.message());
        }
        Finish();
    }

    void Finish()
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_open = false;
        m_events.close();
    }

    boost::beast::websocket::stream<Stream> m_websocket;
    boost::asio::ip::tcp::resolver m_resolver;
    WebsocketUrl m_url;
    const WebsocketEvents& m_events;
    boost::beast::flat_buffer m_buffer;
    WebsocketOutbox& m_outbox;
    // Outlives this connection: the write's handler may hold the last reference to it.
    HandlerMemory& m_writeMemory;
    // An async_write is under way; Beast allows one at a time.
    bool m_writing = false;
    bool m_started = false;
    bool m_open = false;
    bool m_closing = false;
    bool m_finished = false;
};

} // namespace Kestrel
