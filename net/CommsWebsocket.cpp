#include "net/CommsWebsocket.h"

namespace Kestrel {

CommsWebsocket::CommsWebsocket(const std::string& url)
    : m_websocket(std::make_unique<WebsocketClient>(
          url, WebsocketEvents{[this] { Opened(); }, [this] { Closed(); }, [this](const std::string& message) { Errored(message); },
                               [this](std::span<const std::uint8_t> payload, bool binary) { Received(payload, binary); }}))
{
}

void CommsWebsocket::Connect()
{
    m_websocket->ConnectAsync();
}

void CommsWebsocket::Close()
{
    m_websocket->CloseAsync();
}

void CommsWebsocket::SendMessage(std::span<const std::uint8_t> message)
{
    if (m_connected) {
        m_websocket->SendAsync(message);
    }
}

void CommsWebsocket::SendUnreliable(std::span<const std::uint8_t> message)
{
    SendMessage(message);
}

void CommsWebsocket::Opened()
{
    // Set before the handlers run, so that one of them can already send.
    m_connected = true;
    OnOpen.Invoke();
}

void CommsWebsocket::Closed()
{
    m_connected = false;
    OnClose.Invoke();
}

void CommsWebsocket::Errored(const std::string& message)
{
    OnError.Invoke(message);
}

void CommsWebsocket::Received(std::span<const std::uint8_t> payload, bool binary)
{
    if (binary && !payload.empty()) {
        OnMessage.Invoke(m_receiveBuffers.Take(payload));
    }
}

} // namespace Kestrel
