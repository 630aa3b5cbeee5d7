#pragma once

#include "net/ByteBufferPool.h"
#include "net/CommsBase.h"
#include "net/WebsocketClient.h"

#include <atomic>
#include <memory>
#include <string>

namespace Kestrel {

// The WebSocket transport: one protocol message per binary frame, both ways; text
// frames from the server are ignored. The client's I/O thread raises the notifications.
// The WebSocket has one reliable, ordered stream, so both sends use it.
class CommsWebsocket final : public CommsBase {
public:
    explicit CommsWebsocket(const std::string& url);

    void Connect() override;
    void Close() override;
    void SendMessage(std::span<const std::uint8_t> message) override;
    void SendUnreliable(std::span<const std::uint8_t> message) override;
    void Poll() override {}
    void Recycle(std::vector<std::uint8_t> message) override { m_receiveBuffers.GiveBack(std::move(message)); }

private:
    void Opened();
    void Closed();
    void Errored(const std::string& message);
    void Received(std::span<const std::uint8_t> payload, bool binary);

    // Between the client's open and close.
    std::atomic<bool> m_connected{false};
    // Before the client, which copies into it until it is gone.
    ByteBufferPool m_receiveBuffers;
    std::unique_ptr<WebsocketClient> m_websocket;
};

} // namespace Kestrel
