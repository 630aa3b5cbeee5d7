#pragma once

#include "engine/ThreadSafeQueue.h"
#include "net/ID.h"
#include "tests/server/TestClient.h"

#include <enet/enet.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace KestrelTest {

// A test client over reliable UDP: an ENet host of its own, serviced on a thread of its
// own so that long messages keep flowing while the test waits on another client.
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
    // Stops servicing the host, as a client that stopped or died would: from now on
    // nothing leaves, not even ENet's acknowledgements and pings.
    void Freeze() { m_frozen = true; }
    // The datagrams its host has taken in since it was made.
    std::uint32_t DatagramsReceived() const { return m_datagramsReceived; }
    // Reliable packets sent or waiting to be sent that the server has not acknowledged.
    std::size_t Unacknowledged() const { return m_unacknowledged; }
    // From now on a reliable packet is sent again only after this long without its
    // acknowledgement, as over a slow link, whatever round trip ENet has measured.
    void ResendAfter(std::chrono::milliseconds time) { m_resendAfterMs = enet_uint32(time.count()); }

private:
    enum class State { Connecting, Connected, Closed };

    void Run();
    void SendQueued();
    void NoteProgress();
    void Handle(const ENetEvent& event);
    void SetState(State state);
    void SayGoodbye();

    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
    enet_uint8 m_channel;
    std::mutex m_mutex;
    std::condition_variable m_stateChanged;
    State m_state = State::Connecting;
    bool m_wasConnected = false;
    std::vector<std::vector<std::uint8_t>> m_outgoing;
    bool m_closeRequested = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_frozen{false};
    std::atomic<std::uint32_t> m_datagramsReceived{0};
    std::atomic<std::size_t> m_unacknowledged{0};
    std::atomic<enet_uint32> m_resendAfterMs{0};
    Oak::ThreadSafeQueue<std::vector<std::uint8_t>> m_received;
    std::thread m_thread;
};

} // namespace KestrelTest
