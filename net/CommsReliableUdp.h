#pragma once

#include "net/ByteBufferPool.h"
#include "net/CommsBase.h"
#include "net/EnetCopies.h"

#include <atomic>
#include <chrono>
#include <enet/enet.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Kestrel {

// The reliable-UDP transport, on ENet: one client host with one peer, the server.
// Channel 0 is reliable and ordered, channel 1 sequenced and unreliable. The host runs on
// a network thread of its own from construction until Close, and the notifications are
// raised on that thread; sends from other threads reach the host under its lock.
class CommsReliableUdp final : public CommsBase {
public:
    static constexpr std::uint8_t RELIABLE_CHANNEL = 0;
    static constexpr std::uint8_t SEQUENCED_CHANNEL = 1;
    static constexpr std::size_t CHANNEL_COUNT = 2;
    // Longest wait of the network thread between two turns of ENet's timers.
    static constexpr int SERVICE_INTERVAL_MS = 10;
    // Once connected, datagrams the system reports refused end the session only when
    // that goes on this long with nothing received: one such report can be a moment's
    // trouble on the way.
    static constexpr std::chrono::seconds REFUSED_GRACE{3};

    CommsReliableUdp(std::string ip, std::uint16_t port);
    ~CommsReliableUdp() override;

    // Resolves the host and starts the attempt on the network thread; the main thread
    // does not wait for either.
    void Connect() override;
    // Ends the connection and the network thread; an attempt or connection that was
    // still open reports OnClose before this returns.
    void Close() override;
    void SendMessage(std::span<const std::uint8_t> message) override;
    void SendUnreliable(std::span<const std::uint8_t> message) override;
    // Unsequenced on channel 1, a few times (EnetCopies), so that neither a loss nor a
    // datagram that overtook it keeps it back.
    void SendCopy(std::span<const std::uint8_t> message) override;
    // Nothing waits for it: events are raised on the network thread as they happen.
    void Poll() override {}
    void Recycle(std::vector<std::uint8_t> message) override { m_receiveBuffers.GiveBack(std::move(message)); }

private:
    struct Event {
        enum class Kind { Open, Close, Message } kind;
        std::vector<std::uint8_t> data;
    };

    void NetworkLoop();
    void StartConnection();
    void ServiceHost();
    // The system refused datagrams to the server (an ICMP error came back).
    void Refused();
    void WaitForTraffic() const;
    void Shutdown();
    void Send(std::span<const std::uint8_t> message, std::uint8_t channel, enet_uint32 flags);
    // Under the host's lock.
    void SendCopiesDue();
    // Queues the close of the current attempt, once.
    void ReportClose();
    // Raises the queued events, outside the host's lock, so that handlers may send.
    void RaisePending();
    void Wake() const;

    ENetHost* m_netClient = nullptr;
    ENetPeer* m_peer = nullptr;
    std::string m_ip;
    std::uint16_t m_port;

    // ENet is not thread-safe: the host and the peer are used only under this lock.
    std::mutex m_hostMutex;
    EnetCopies m_copies;
    std::atomic<bool> m_connectRequested{false};
    std::atomic<bool> m_stopRequested{false};
    // Network thread only.
    bool m_connectionStarted = false;
    bool m_closeReported = false;
    std::optional<std::chrono::steady_clock::time_point> m_refusedSince;
    std::vector<Event> m_pending;
    // The events being raised; kept, like m_pending, so that neither grows anew each turn.
    std::vector<Event> m_raising;
    // Received messages are copied into these, and come back once the receiver is done.
    ByteBufferPool m_receiveBuffers;
    int m_wakeEvent = -1;
    std::thread m_networkThread;
};

} // namespace Kestrel
