#pragma once

#include "net/ID.h"
#include "tests/server/TestClient.h"

#include <enet/enet.h>

#include <deque>

namespace KestrelTest {

// A test client over reliable UDP: an ENet host of its own, serviced while it waits.
class EnetTestClient : public TestClient {
public:
    // Connects and waits until ENet says it is connected; throws when it does not.
    // `connectData` is what the server checks against the API key; `channel` 1 sends
    // everything on the sequenced channel instead of the reliable one.
    explicit EnetTestClient(std::uint16_t port, enet_uint32 connectData = enet_uint32(Kestrel::ID::APIKey),
        enet_uint8 channel = 0);
    EnetTestClient(const EnetTestClient&) = delete;
    EnetTestClient& operator=(const EnetTestClient&) = delete;
    ~EnetTestClient() override;

    void SendBytes(std::vector<std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> ReceiveBytes(std::chrono::milliseconds timeout) override;
    bool WaitClosed(std::chrono::milliseconds timeout) override;
    void Close() override;

private:
    // Services the host once, waiting up to `timeout`.
    void Service(std::chrono::milliseconds timeout);

    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
    enet_uint8 m_channel;
    bool m_connected = false;
    bool m_closed = false;
    std::deque<std::vector<std::uint8_t>> m_received;
};

} // namespace KestrelTest
